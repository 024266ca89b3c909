// The controls of a template, one Qt widget each, placed in template (tab and z-) order.
#include "DialogWidget.h"
#include "Icons.h"

#include "qtbackend/QtBackend.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cstring>

namespace qtbackend {
namespace {

constexpr DWORD TYPE_MASK = 0xF;

QWidget* MakeButton(DialogWidget* dialog, const res::DialogItem& item) {
    const QString text = QString::fromLatin1(item.text);
    if ((item.style & TYPE_MASK) == BS_GROUPBOX) {
        auto* box = new QGroupBox(text, dialog);
        // A group box is only a frame: clicks go through it to the controls it lies over (the
        // "Update" button lies under the "Update Progress" box), as on Windows.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    auto* button = new QPushButton(text, dialog);
    button->setDefault((item.style & TYPE_MASK) == BS_DEFPUSHBUTTON);
    const int id = item.id;
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, button, id] {
        dialog->Dispatch(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(HwndOf(button)));
    });
    return button;
}

QWidget* MakeStatic(DialogWidget* dialog, const res::DialogItem& item) {
    auto* label = new QLabel(dialog);
    // Static text and icons take no clicks; those go to whatever lies beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if ((item.style & TYPE_MASK) == SS_ICON) {
        // An icon control takes the size of the system's icon, whatever the template says.
        if (const QIcon* icon = IconFor(item.textOrdinal))
            label->setPixmap(icon->pixmap(SYSTEM_ICON_SIZE, SYSTEM_ICON_SIZE));
        label->setFixedSize(SYSTEM_ICON_SIZE, SYSTEM_ICON_SIZE);
        return label;
    }
    label->setText(QString::fromLatin1(item.text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* MakeEdit(DialogWidget* dialog, const res::DialogItem& item) {
    auto* edit = new QLineEdit(QString::fromLatin1(item.text), dialog);
    edit->setReadOnly((item.style & ES_READONLY) != 0);
    edit->setFrame((item.style & WS_BORDER) != 0);
    edit->setAlignment(((item.style & 0x3) == ES_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                       Qt::AlignVCenter);
    return edit;
}

QWidget* MakeProgress(DialogWidget* dialog, const res::DialogItem&) {
    auto* bar = new QProgressBar(dialog);
    bar->setRange(0, 100); // the control's range until told otherwise
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setProperty("pbStep", 10);
    return bar;
}

} // namespace

QWidget* DialogWidget::BuildControl(const res::DialogItem& item) {
    QWidget* control = nullptr;
    if (std::strcmp(item.className, "BUTTON") == 0)
        control = MakeButton(this, item);
    else if (std::strcmp(item.className, "STATIC") == 0)
        control = MakeStatic(this, item);
    else if (std::strcmp(item.className, "EDIT") == 0)
        control = MakeEdit(this, item);
    else if (std::strcmp(item.className, "msctls_progress32") == 0)
        control = MakeProgress(this, item);
    if (control == nullptr) return nullptr;
    const QRect area = DialogUnitsToPixels(m_baseUnits, item.x, item.y, item.cx, item.cy);
    if ((item.style & TYPE_MASK) == SS_ICON && std::strcmp(item.className, "STATIC") == 0)
        control->move(area.topLeft());
    else
        control->setGeometry(area);
    control->setProperty("controlId", item.id);
    control->setEnabled((item.style & WS_DISABLED) == 0);
    control->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    control->setVisible((item.style & WS_VISIBLE) != 0);
    return control;
}

void DialogWidget::BuildControls() {
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < m_template.itemCount; ++i) {
        const res::DialogItem& item = m_template.items[i];
        QWidget* control = BuildControl(item);
        if (control == nullptr) continue;
        control->raise(); // later items lie above earlier ones
        m_controls.emplace_back(item.id, control);
        if (control->focusPolicy() != Qt::NoFocus) {
            if (previous) QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

} // namespace qtbackend
