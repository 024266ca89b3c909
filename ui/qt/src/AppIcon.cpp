// SPDX-License-Identifier: MIT
#include "AppIcon.h"

#include "res/Templates.h"

#include <QImage>
#include <QPixmap>

namespace uiqt {

QIcon ResourceIcon(unsigned id) {
    QIcon icon;
    std::size_t count = 0;
    const res::IconImage* images = res::FindIconImages(id, &count);
    // An unknown id gives no images and so an empty icon. An image that fails to decode is
    // skipped, and the other sizes still go in.
    for (std::size_t i = 0; images != nullptr && i < count; ++i) {
        QImage image;
        if (image.loadFromData(images[i].png, static_cast<int>(images[i].pngSize), "PNG"))
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace uiqt
