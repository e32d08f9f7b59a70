#pragma once

#include <functional>

#include <QRectF>
#include <QString>

class QPainter;

// Antialiased path fills and strokes cost the raster engine far more than copying pixels (each
// one hands its spans to a thread pool), and cards, tiles and icons repeat the same shapes over
// and over. These draw such a shape once into a picture and copy that picture afterwards.
namespace CachedPainting {

// Paints what `draw` paints (in the painter's own coordinates, all of it inside `bounds`) from a
// picture kept under `key`. Same key: same drawing relative to bounds.topLeft(). The picture is
// laid on the device pixels exactly where `draw` would have painted; under a rotation or a shear
// `draw` paints directly.
void paint(QPainter& painter, const QString& key, const QRectF& bounds, const std::function<void(QPainter&)>& draw);

} // namespace CachedPainting
