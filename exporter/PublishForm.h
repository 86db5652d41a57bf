#pragma once
// File > Publish: where the duty days go (the calendar address, with
// {platoon} for one calendar per platoon), the user name, and the password,
// which the keyring remembers when the user asks and one exists.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Morvane {

class PublishForm : public QDialog {
    Q_OBJECT
public:
    // `keyringUsable` false: the remember box is off and disabled, and says why.
    PublishForm(const QString &url, const QString &user, const QString &password, bool keyringUsable,
                QWidget *parent = nullptr);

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
