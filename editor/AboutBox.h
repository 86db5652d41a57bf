#pragma once
// "About Vendal": name, version and an OK button. Double-clicking the picture
// shows the maker's web address in place of the lower lines.
#include <QDialog>

class QLabel;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

    // Replaces the lower lines with the maker's web address.
    void showWebAddress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_picture = nullptr;
    QLabel *m_product = nullptr;
    QLabel *m_version = nullptr;
};
