// SPDX-License-Identifier: MIT
#include "AboutBox.h"

#include "uiqt/ObjectNames.h"
#include "uiqt/TemplateDialog.h"

#include "res/Resource.h"

namespace uiqt {

void RunAboutBox(QWidget* owner) {
    const res::DialogTemplate* dialogTemplate = res::FindDialogTemplate(IDD_ABOUT);
    if (dialogTemplate == nullptr) return;
    TemplateDialog box(*dialogTemplate, owner);
    box.setObjectName(QLatin1String(ABOUT_BOX));
    // Set before exec(), which would otherwise make the box modal to the whole application and not
    // just to its owner's window.
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

} // namespace uiqt
