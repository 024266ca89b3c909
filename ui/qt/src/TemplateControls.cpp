// SPDX-License-Identifier: MIT
// The controls of a template, one Qt widget each, placed in template (tab and z-) order.
#include "uiqt/ObjectNames.h"
#include "uiqt/TemplateDialog.h"

#include "AppIcon.h"
#include "DialogUnits.h"

#include "res/Resource.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cstring>

namespace uiqt {
namespace {

namespace st = res::style;

bool IsClass(const res::DialogItem& item, const char* className) {
    return std::strcmp(item.className, className) == 0;
}

// What a screen reader says for an icon control: the application's icon is the program's own
// name, the main window's caption.
QString IconName(unsigned iconId) {
    const res::DialogTemplate* main = res::FindDialogTemplate(IDD_MAIN);
    if (iconId != IDI_MAIN || main == nullptr) return QString();
    return QString::fromUtf8(main->caption);
}

// A control with no text of its own (a field, a progress bar) is named after the item just
// before it in the template, as the dialog manager of the other platform names it for a screen
// reader: a label becomes its buddy (its name and the labelled-by relation, with no mnemonic
// added), a group box lends its title.
void NameAfter(QWidget* previous, QWidget* control) {
    if (previous == nullptr) return;
    if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QProgressBar*>(control)) return;
    if (auto* label = qobject_cast<QLabel*>(previous); label != nullptr && !label->text().isEmpty())
        label->setBuddy(control);
    else if (auto* box = qobject_cast<QGroupBox*>(previous))
        control->setAccessibleName(box->title());
}

QWidget* MakeButton(const res::DialogItem& item, QWidget* parent) {
    const QString text = QString::fromUtf8(item.text);
    if ((item.style & st::BsTypeMask) == st::BsGroupBox) {
        auto* box = new QGroupBox(text, parent);
        // A group box is only a frame: clicks go through it to the controls it lies over (the
        // "Update" button lies under the "Update Progress" box), as on the other platform.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    auto* button = new QPushButton(text, parent);
    // Only the template's default button is the dialog's default, drawn and reported as such.
    // Qt would otherwise make the first push button the default whenever there is none, and a
    // focused one the default while it has the focus; Enter on a focused plain button is the
    // dialog to press (TemplateDialog::eventFilter).
    const bool isDefault = (item.style & st::BsTypeMask) == st::BsDefPushButton;
    button->setAutoDefault(isDefault);
    button->setDefault(isDefault);
    return button;
}

QWidget* MakeStatic(const res::DialogItem& item, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Static text and icons take no clicks; those go to whatever lies beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if ((item.style & st::SsTypeMask) == st::SsIcon) {
        // An icon control takes the size of the system's icon, whatever the template says.
        label->setPixmap(ResourceIcon(item.textOrdinal).pixmap(DIALOG_ICON_SIZE, DIALOG_ICON_SIZE));
        label->setFixedSize(DIALOG_ICON_SIZE, DIALOG_ICON_SIZE);
        label->setAccessibleName(IconName(item.textOrdinal));
        return label;
    }
    label->setText(QString::fromUtf8(item.text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* MakeEdit(const res::DialogItem& item, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromUtf8(item.text), parent);
    edit->setReadOnly((item.style & st::EsReadOnly) != 0);
    edit->setFrame((item.style & st::Border) != 0);
    const bool centred = (item.style & st::EsAlignMask) == st::EsCenter;
    edit->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return edit;
}

QWidget* MakeProgress(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100); // the control's range until told otherwise
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

const char* ControlObjectName(int id, const char* className, unsigned style) {
    switch (id) {
    case IDC_UPDATE:
        return "updateButton";
    case IDC_DEVICE_NAME:
        return "deviceName";
    case IDC_DEVICE_VERSION:
        return "deviceVersion";
    case IDC_FILE_VERSION:
        return "fileVersion";
    case IDC_PROGRESS:
        return "progressBar";
    case IDOK:
        return "okButton";
    default:
        break;
    }
    if (std::strcmp(className, "BUTTON") == 0) return "groupBox";
    return (style & st::SsTypeMask) == st::SsIcon ? "icon" : "label";
}

QWidget* TemplateDialog::BuildControl(const res::DialogItem& item) {
    QWidget* control = nullptr;
    if (IsClass(item, "BUTTON"))
        control = MakeButton(item, this);
    else if (IsClass(item, "STATIC"))
        control = MakeStatic(item, this);
    else if (IsClass(item, "EDIT"))
        control = MakeEdit(item, this);
    else if (IsClass(item, "msctls_progress32"))
        control = MakeProgress(this);
    if (control == nullptr) return nullptr;

    control->setObjectName(QLatin1String(ControlObjectName(item.id, item.className, item.style)));
    const QRect area = DialogUnitsToPixels(m_baseUnits, item.x, item.y, item.cx, item.cy);
    if (IsClass(item, "STATIC") && (item.style & st::SsTypeMask) == st::SsIcon)
        control->move(area.topLeft());
    else
        control->setGeometry(area);
    control->setEnabled((item.style & st::Disabled) == 0);
    control->setFocusPolicy((item.style & st::TabStop) ? Qt::StrongFocus : Qt::NoFocus);
    control->setVisible((item.style & st::Visible) != 0);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        const int id = item.id;
        connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
    }
    return control;
}

void TemplateDialog::BuildControls(const res::DialogTemplate& dialogTemplate) {
    QWidget* previousTabStop = nullptr;
    QWidget* previousItem = nullptr;
    for (std::size_t i = 0; i < dialogTemplate.itemCount; ++i) {
        const res::DialogItem& item = dialogTemplate.items[i];
        QWidget* control = BuildControl(item);
        if (control == nullptr) continue;
        control->raise(); // later items lie above earlier ones
        m_controls.emplace_back(item.id, control);
        control->installEventFilter(this); // the keyboard's way to the system menu
        NameAfter(previousItem, control);
        previousItem = control;
        if (control->focusPolicy() != Qt::NoFocus) {
            if (previousTabStop) QWidget::setTabOrder(previousTabStop, control);
            previousTabStop = control;
        }
    }
}

} // namespace uiqt
