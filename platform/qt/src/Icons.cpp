/*
 * Finds icons by resource id, decoding the embedded PNG images on first use and answering later
 * requests from a cache. One mutex guards both lookup and clearing. A returned pointer stays valid
 * until ClearCache runs as the application object is destroyed.
 */
#include "Icons.h"

#include "res/Templates.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include <map>
#include <memory>
#include <mutex>

namespace qtbackend {
namespace {

std::mutex g_lock;
std::map<unsigned, std::unique_ptr<QIcon>>& Cache() {
    static std::map<unsigned, std::unique_ptr<QIcon>> cache;
    return cache;
}

// Pixmaps must go while the application object still exists.
void ClearCache() {
    std::lock_guard<std::mutex> lock(g_lock);
    Cache().clear();
}

} // namespace

const QIcon* IconFor(unsigned id) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto& cache = Cache();
    auto found = cache.find(id);
    if (found != cache.end()) return found->second.get();
    std::size_t count = 0;
    const res::IconImage* images = res::FindIconImages(id, &count);
    if (images == nullptr || count == 0) return nullptr;
    // An empty cache means the clean-up is not registered yet; an unknown id has already returned
    // and adds no entry.
    if (cache.empty()) qAddPostRoutine(ClearCache);
    auto icon = std::make_unique<QIcon>();
    for (std::size_t i = 0; i < count; ++i) {
        QImage image;
        if (image.loadFromData(images[i].png, static_cast<int>(images[i].pngSize), "PNG"))
            icon->addPixmap(QPixmap::fromImage(image));
    }
    return cache.emplace(id, std::move(icon)).first->second.get();
}

} // namespace qtbackend
