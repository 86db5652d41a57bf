/*
 * Asks for the address, user name and password of a publish in one dialog. The constructor fills
 * the fields from the caller's values and sets the remember box by the keyring's answer. Publish
 * only closes the dialog as accepted: nothing is checked, stored or sent here. The accessors read
 * the widgets live, so the caller takes the values while the dialog object still exists.
 */
#include "exporter/PublishForm.h"

#include <algorithm>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Morvane {

PublishForm::PublishForm(const QString &url, const QString &user, const QString &password, KeyringResult keyring,
                         const QString &what, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PublishForm"));
    setWindowTitle(QStringLiteral("Publish to a Calendar Server"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Each platoon's duty days go to a calendar on a CalDAV server and are "
                                            "kept in step on every publish. {platoon} in the address stands for "
                                            "the platoon, for one calendar each."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *whatLabel = new QLabel(what, this);
    whatLabel->setObjectName(QStringLiteral("lblWhat"));
    whatLabel->setWordWrap(true);
    layout->addWidget(whatLabel);

    auto *form = new QFormLayout;
    m_url = new QLineEdit(url, this);
    m_url->setObjectName(QStringLiteral("edUrl"));
    m_url->setPlaceholderText(QStringLiteral("https://dav.example.org/calendars/alice/{platoon}/"));
    // The example address reads whole in the box, at any font.
    m_url->setMinimumWidth(std::max(360, m_url->fontMetrics().horizontalAdvance(m_url->placeholderText()) + 16));
    m_user = new QLineEdit(user, this);
    m_user->setObjectName(QStringLiteral("edUser"));
    m_password = new QLineEdit(password, this);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // The & marks the Alt key that jumps to the field; the password uses W because P belongs to
    // the Publish button.
    form->addRow(QStringLiteral("&Address:"), m_url);
    form->addRow(QStringLiteral("&User name:"), m_user);
    form->addRow(QStringLiteral("Pass&word:"), m_password);
    layout->addLayout(form);

    m_remember = new QCheckBox(QStringLiteral("&Remember the password in the keyring"), this);
    m_remember->setObjectName(QStringLiteral("cbRemember"));
    // NotFound matches no branch, so the box keeps a new check box's state: enabled and unticked.
    if (keyring == KeyringResult::Ok) {
        m_remember->setChecked(true); // unticking it takes the password out of the keyring
    } else if (keyring == KeyringResult::NoKeyring) {
        m_remember->setEnabled(false);
        m_remember->setText(QStringLiteral("No keyring service is running: the password is asked for each time"));
    } else if (keyring == KeyringResult::Locked) {
        m_remember->setEnabled(false);
        m_remember->setText(QStringLiteral("The keyring is locked: unlock it to remember the password"));
    } else if (keyring != KeyringResult::NotFound) {
        // Every other result lands here, so a value added to KeyringResult later also turns the
        // box off.
        m_remember->setEnabled(false);
        m_remember->setText(QStringLiteral("The keyring cannot be used: the password is asked for each time"));
    }
    layout->addWidget(m_remember);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // AcceptRole makes a click emit accepted, which the connection below turns into accept().
    QPushButton *publish = buttons->addButton(QStringLiteral("&Publish"), QDialogButtonBox::AcceptRole);
    publish->setObjectName(QStringLiteral("bPublish"));
    // Enter in a text field presses Publish, even while the address is still empty.
    publish->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The cursor starts in the first empty field, address before user name; with both filled it
    // goes to the password, even one already filled in.
    if (url.isEmpty())
        m_url->setFocus();
    else if (user.isEmpty())
        m_user->setFocus();
    else
        m_password->setFocus();
}

QString PublishForm::url() const { return m_url->text().trimmed(); }
QString PublishForm::user() const { return m_user->text().trimmed(); }
// Not trimmed, unlike the other two: a space at either end may belong to the password.
QString PublishForm::password() const { return m_password->text(); }
// False means either unticked or disabled; the caller cannot tell which from this alone.
bool PublishForm::rememberPassword() const { return m_remember->isEnabled() && m_remember->isChecked(); }

} // namespace Morvane
