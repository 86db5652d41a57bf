#pragma once
// File > Publish: where the duty days go (the calendar address, with
// {platoon} for one calendar per platoon), the user name, and the password,
// which the keyring remembers when the user asks and one exists.
#include "exporter/Keyring.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Morvane {

class PublishForm : public QDialog {
    Q_OBJECT
public:
    // `keyring`: how the keyring answered for the stored password. Ok: the
    // password came from it and the remember box is ticked; NotFound: the box
    // is free; anything else: the box is off and disabled, and says why.
    // `what` says which dates and platoons the publish sends.
    PublishForm(const QString &url, const QString &user, const QString &password, KeyringResult keyring,
                const QString &what, QWidget *parent = nullptr);

    QString url() const;
    QString user() const;
    QString password() const;
    bool rememberPassword() const;

private:
    QLineEdit *m_url = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_remember = nullptr;
};

} // namespace Morvane
