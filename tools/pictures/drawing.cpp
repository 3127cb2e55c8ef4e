// Every picture is drawn in its own pixel grid: 1-pixel outlines sit on
// half-pixel coordinates so that they stay crisp at 1x.
#include "drawing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QTransform>
#include <QtMath>

namespace {

// One palette for the whole set.
namespace pal {
const QColor outline(0x26, 0x2b, 0x36);
const QColor paper(0xfd, 0xfd, 0xfa);
const QColor paperShade(0xd8, 0xdd, 0xe4);
const QColor ink(0x6b, 0x76, 0x85);
const QColor blue(0x3d, 0x7f, 0xd9);
const QColor blueLight(0x9c, 0xc3, 0xf2);
const QColor blueDark(0x1f, 0x4f, 0x94);
const QColor red(0xdb, 0x44, 0x3c);
const QColor redLight(0xf4, 0x8e, 0x84);
const QColor redDark(0x93, 0x1f, 0x1b);
const QColor green(0x3c, 0xa5, 0x4d);
const QColor greenLight(0x9a, 0xdb, 0x9c);
const QColor greenDark(0x1d, 0x6b, 0x2b);
const QColor gold(0xf2, 0xbd, 0x3e);
const QColor goldLight(0xfc, 0xe3, 0x94);
const QColor goldDark(0xb3, 0x7c, 0x16);
const QColor orange(0xee, 0x83, 0x2c);
const QColor steel(0xa6, 0xb0, 0xbb);
const QColor steelLight(0xe1, 0xe6, 0xeb);
const QColor steelDark(0x5b, 0x66, 0x73);
const QColor wood(0xb5, 0x7d, 0x45);
const QColor woodLight(0xd9, 0xa8, 0x6c);
const QColor woodDark(0x73, 0x48, 0x22);
const QColor pink(0xf2, 0x9c, 0xb0);
const QColor navy(0x17, 0x33, 0x61);
const QColor white(0xff, 0xff, 0xff);
} // namespace pal

// The one border pen for every outlined shape. Round joins and caps keep sharp corners, such as a
// star's points or an arrow's tip, from growing long miter spikes past the shape. The width is in
// the painter's current units, so callers that draw under a scaling transform (emblem,
// drawHatchet) pass a width divided by their scale to keep the line one device pixel wide.
QPen outlinePen(qreal width = 1.0)
{
    QPen pen(pal::outline, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Both end points share x = 0, so the colour depends only on y: y0 gets top and y1 gets bottom,
// and points outside that span keep the end colours under QGradient's default pad spread. The
// coordinates are read in the painter's logical space when the brush is used, so under a rotation
// (pencil, drawClean) the gradient turns with the shape.
QLinearGradient vertical(qreal y0, qreal y1, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Same as vertical, but the colour runs along the line from `from` to `to`. Passing a shape's
// top-left and bottom-right corners shades it corner to corner.
QLinearGradient diagonal(QPointF from, QPointF to, const QColor &a, const QColor &b)
{
    QLinearGradient g(from, to);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// A filled shape with the set's dark outline.
void shape(QPainter &p, const QPainterPath &path, const QBrush &fill, qreal width = 1.0)
{
    // The pen and brush stay set on the painter after this returns. Any later raw drawLine,
    // drawPolyline or drawPath must therefore set its own pen, and a brush too if the path is
    // open, or it inherits this fill.
    p.setPen(outlinePen(width));
    p.setBrush(fill);
    p.drawPath(path);
}

// The same fill with no border. It is used for details laid inside an already outlined shape,
// where a second outline would clutter a 16-pixel picture.
void flat(QPainter &p, const QPainterPath &path, const QBrush &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

// A flat cap by default, so the line covers exactly a to b with no half-width overhang. A 1-pixel
// line at a y ending in .5 then fills exactly one pixel row, for example the page lines at y =
// 3.5, 5.5 and so on.
void line(QPainter &p, QPointF a, QPointF b, const QColor &colour, qreal width = 1.0,
          Qt::PenCapStyle cap = Qt::FlatCap)
{
    QPen pen(colour, width);
    pen.setCapStyle(cap);
    p.setPen(pen);
    p.drawLine(a, b);
}

// The rectangle is given by two corners, not by position and size. A radius of zero or less gives
// sharp corners.
QPainterPath rectPath(qreal x0, qreal y0, qreal x1, qreal y1, qreal radius = 0)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), radius, radius);
    else
        path.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    return path;
}

QPainterPath ellipsePath(QPointF centre, qreal rx, qreal ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

// closeSubpath adds the edge from the last point back to the first, so an outlined polygon's
// border is complete even when the list does not repeat its first point.
QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QVector<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// The outline of a stroked centre line, as a shape that can itself be outlined.
QPainterPath thick(const QPainterPath &centre, qreal width, Qt::PenCapStyle cap = Qt::FlatCap,
                   Qt::PenJoinStyle join = Qt::RoundJoin)
{
    // createStroke returns the band around the centre line, half the width on each side. At joins
    // and curves it can contain overlapping pieces, and simplified() merges them into one outline.
    // Without that merge, shape() would draw seam lines inside the band.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(centre).simplified();
}

QPainterPath segment(QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

// An arrow along a centre line: a shaft of the given width and a triangular
// head at the line's end, pointing along its last direction.
QPainterPath arrow(const QPainterPath &centre, qreal width, qreal headLength, qreal headWidth)
{
    // The shaft follows the centre line but stops 0.6 × headLength before the end. Its flat-capped
    // end therefore sits 0.4 × headLength inside the head. For example, badgeArrow's line from
    // (0.6, 12.5) to (8.1, 12.5) with headLength 4 gives dir (1, 0), normal (0, 1) and base (4.1,
    // 12.5). With headWidth 6 the head corners are at (4.1, 15.5) and (4.1, 9.5). The shaft ends
    // 2.4 short of the tip, at x = 5.7.
    const qreal length = centre.length();
    const QPointF tip = centre.pointAtPercent(1.0);
    const qreal angle = qDegreesToRadians(centre.angleAtPercent(1.0));
    // Qt's angles run counter-clockwise with y pointing down.
    const QPointF dir(std::cos(angle), -std::sin(angle));
    // The normal is dir turned a quarter turn, so base ± normal × headWidth / 2 are the two back
    // corners of the head, one on each side of the line.
    const QPointF normal(-dir.y(), dir.x());
    const QPointF base = tip - dir * headLength;
    QPainterPath shaft;
    // Stop the shaft inside the head so the two join cleanly.
    const qreal stop = centre.percentAtLength(qMax<qreal>(0, length - headLength * 0.6));
    // The shaft is sampled at 48 points so that curved centre lines, such as hookArrow's curve or
    // arcLine's circle, are followed. For a straight segment the samples are collinear and the
    // result is the same line.
    shaft.moveTo(centre.pointAtPercent(0));
    const int steps = 48;
    for (int i = 1; i <= steps; ++i)
        shaft.lineTo(centre.pointAtPercent(stop * i / steps));
    QPainterPath head;
    head.addPolygon(QPolygonF({tip, base + normal * headWidth / 2, base - normal * headWidth / 2}));
    head.closeSubpath();
    // Uniting the two pieces gives one silhouette, so the outline pen draws no border across the
    // place where the shaft enters the head.
    return thick(shaft, width).united(head).simplified();
}

// Angles are in degrees, counter-clockwise from three o'clock, and a negative sweep runs
// clockwise. arcMoveTo places the start on the circle first. Without it, a new path's current
// point at (0, 0) would add a straight line to the arc's start. In drawReRun, start 135 and sweep
// -300 run clockwise from the upper left to -165 degrees. That leaves a 60-degree gap on the left
// for the head.
QPainterPath arcLine(QPointF centre, qreal radius, qreal startDeg, qreal sweepDeg)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(box, startDeg);
    path.arcTo(box, startDeg, sweepDeg);
    return path;
}

// Declared ahead because keycap uses it before the letter shapes are defined further down.
QPainterPath letterA(QRectF r, qreal width);

// ---- shared objects -------------------------------------------------------

void page(QPainter &p, QRectF r, qreal fold = 4, int lines = 4, const QColor &lineColour = pal::ink)
{
    // The body is a rectangle whose top-right corner is cut by a diagonal `fold` long in each
    // direction. The shaded triangle is then drawn over the cut as the folded-back corner. With
    // fold 0 the corner step is skipped and the cut has zero length.
    QPainterPath body;
    body.moveTo(r.left(), r.top());
    body.lineTo(r.right() - fold, r.top());
    body.lineTo(r.right(), r.top() + fold);
    body.lineTo(r.right(), r.bottom());
    body.lineTo(r.left(), r.bottom());
    body.closeSubpath();
    shape(p, body, vertical(r.top(), r.bottom(), pal::paper, QColor(0xe9, 0xed, 0xf1)));
    if (fold > 0) {
        QPainterPath corner;
        corner.moveTo(r.right() - fold, r.top());
        corner.lineTo(r.right() - fold, r.top() + fold);
        corner.lineTo(r.right(), r.top() + fold);
        corner.closeSubpath();
        shape(p, corner, pal::paperShade);
    }
    // Text lines start 3 below the top and repeat every 2 pixels. They stop after `lines` lines or
    // once y comes within 1 pixel of the bottom. For r = (0.5, 0.5, 9, 11), fold 3 and 3 lines,
    // the lines fall at y 3.5, 5.5 and 7.5, and all fit above 10.5.
    qreal y = r.top() + 3;
    for (int i = 0; i < lines && y < r.bottom() - 1; ++i, y += 2) {
        // Only the first line runs under the folded corner, so only it is cut back to stop 1 pixel
        // short of the fold.
        const qreal right = (i == 0 && fold > 0) ? r.right() - fold - 1 : r.right() - 2;
        const qreal left = r.left() + 2;
        const qreal end = (i % 3 == 2) ? left + (right - left) * 0.6 : right;
        line(p, QPointF(left, y), QPointF(end, y), lineColour);
    }
}

void folder(QPainter &p, QRectF r, bool open)
{
    // The tab takes the left 38 % of the width and stands 1.5 above the rest of the back. A
    // 1.5-by-1.5 diagonal joins it to the lower top edge.
    const qreal tab = r.width() * 0.38;
    QPainterPath back;
    back.moveTo(r.left(), r.top());
    back.lineTo(r.left() + tab, r.top());
    back.lineTo(r.left() + tab + 1.5, r.top() + 1.5);
    back.lineTo(r.right(), r.top() + 1.5);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    shape(p, back, vertical(r.top(), r.bottom(), pal::gold, pal::goldDark));
    if (open) {
        // A sheet peeking out, then the front flap tilted towards the viewer.
        flat(p, rectPath(r.left() + 2, r.top() + 3, r.right() - 1, r.bottom() - 2), pal::paper);
        QPainterPath front;
        // The flap's top edge is 42 % of the way down. It starts 2.5 in from the left and
        // overhangs the right side by 1.5, so it leans outward. In drawOpen, r.right is 14.5, so
        // that corner reaches x = 16.
        const qreal y = r.top() + r.height() * 0.42;
        front.moveTo(r.left() + 2.5, y);
        front.lineTo(r.right() + 1.5, y);
        front.lineTo(r.right(), r.bottom());
        front.lineTo(r.left(), r.bottom());
        front.closeSubpath();
        shape(p, front, vertical(y, r.bottom(), pal::goldLight, pal::gold));
    } else {
        // A closed folder is covered by the front from 3.5 below the top, leaving only the tab and
        // a strip of the back showing.
        const qreal y = r.top() + 3.5;
        shape(p, rectPath(r.left(), y, r.right(), r.bottom()),
              vertical(y, r.bottom(), pal::goldLight, pal::gold));
    }
}

void disk(QPainter &p, QRectF r)
{
    // Every measure is a fraction of w and h, so the same code serves drawSave's 15-pixel disk and
    // drawSaveAs's 13-pixel one. The body's top-right corner is cut by 15 % of each side.
    const qreal w = r.width(), h = r.height();
    QPainterPath body;
    body.moveTo(r.left(), r.top());
    body.lineTo(r.right() - w * 0.15, r.top());
    body.lineTo(r.right(), r.top() + h * 0.15);
    body.lineTo(r.right(), r.bottom());
    body.lineTo(r.left(), r.bottom());
    body.closeSubpath();
    shape(p, body, diagonal(r.topLeft(), r.bottomRight(), pal::blue, pal::blueDark));
    // Metal shutter with its window.
    const qreal sx0 = r.left() + w * 0.25, sx1 = r.right() - w * 0.2;
    const qreal sy1 = r.top() + h * 0.38;
    shape(p, rectPath(sx0, r.top(), sx1, sy1), vertical(r.top(), sy1, pal::steelLight, pal::steel));
    flat(p, rectPath(sx1 - w * 0.22, r.top() + 1.5, sx1 - w * 0.1, sy1 - 1.5), pal::steelDark);
    // Label.
    const qreal ly0 = r.top() + h * 0.55;
    shape(p, rectPath(r.left() + w * 0.15, ly0, r.right() - w * 0.15, r.bottom()), pal::paper);
    // The red line on the label needs some height to sit clear of the label's outline, so it is
    // drawn only on disks taller than 10 pixels.
    if (h > 10)
        line(p, QPointF(r.left() + w * 0.15 + 2, ly0 + 2.5),
             QPointF(r.right() - w * 0.15 - 2, ly0 + 2.5), pal::red);
}

void magnifier(QPainter &p, QPointF c, qreal radius, qreal handle)
{
    // (√½, √½) is the unit vector pointing down-right at 45 degrees. The handle starts half a
    // pixel outside the glass radius and is drawn first, so the steel ring covers its inner end.
    // In drawFind, c = (6.5, 6.5), radius 5 and handle 5.5 give h1 ≈ (14.3, 14.3). The round cap
    // of width 3.2 adds 1.6 and stays inside the 16-pixel picture.
    const QPointF dir(M_SQRT1_2, M_SQRT1_2);
    const QPointF h0 = c + dir * (radius + 0.5);
    const QPointF h1 = h0 + dir * handle;
    shape(p, thick(segment(h0, h1), 3.2, Qt::RoundCap), pal::woodDark);
    // The ring's radius is 1 larger than the lens and the glass's is 0.9 smaller, which leaves a
    // rim about 1.9 wide. The radial gradient's centre is moved up-left by 0.4 × radius to give a
    // highlight.
    QPainterPath ring = ellipsePath(c, radius + 1, radius + 1);
    shape(p, ring,
          diagonal(c - QPointF(radius, radius), c + QPointF(radius, radius), pal::steelLight,
                   pal::steelDark));
    QRadialGradient glass(c - QPointF(radius * 0.4, radius * 0.4), radius * 1.6);
    glass.setColorAt(0, pal::white);
    glass.setColorAt(0.5, pal::blueLight);
    glass.setColorAt(1, pal::blue);
    shape(p, ellipsePath(c, radius - 0.9, radius - 0.9), glass);
}

// A keyboard key seen slightly from above: the darker skirt shows below the
// key top, which carries a letter.
void keycap(QPainter &p, QRectF r)
{
    // The skirt is the full rectangle. The top face is inset more at the bottom (2.5) than at the
    // top (1), so more of the darker skirt shows below, as if seen from above. For macroKey's r =
    // (0.5, 1.5, 11, 10), the top spans (2, 2.5) to (10, 9) and the letter is centred on (6,
    // 5.75).
    shape(p, rectPath(r.left(), r.top(), r.right(), r.bottom(), 2),
          vertical(r.top(), r.bottom(), pal::steel, pal::steelDark));
    const QRectF top = r.adjusted(1.5, 1, -1.5, -2.5);
    flat(p, rectPath(top.left(), top.top(), top.right(), top.bottom(), 1.2),
         vertical(top.top(), top.bottom(), pal::white, pal::steelLight));
    const QPointF c = top.center();
    flat(p, letterA(QRectF(c.x() - 2.6, c.y() - 2.6, 5.2, 5.4), 1.5), pal::navy);
}

void printer(QPainter &p, bool selection)
{
    // Paper waiting at the back.
    shape(p, rectPath(4.5, 0.5, 11.5, 6.5), pal::paper);
    shape(p, rectPath(0.5, 5.5, 15.5, 12.5, 1.5), vertical(5.5, 12.5, pal::steelLight, pal::steel));
    flat(p, rectPath(1.5, 10.5, 14.5, 12), pal::steelDark);
    flat(p, ellipsePath(QPointF(12.5, 7.8), 1.1, 1.1), pal::green);
    // The printed sheet coming out.
    shape(p, rectPath(3.5, 9.5, 12.5, 15.5), pal::paper);
    // Selection is shown by filled blue bars set on whole-pixel edges, each covering exactly one
    // pixel row. The plain version uses 1-pixel ink lines at .5 instead.
    if (selection) {
        flat(p, rectPath(5, 11, 11, 12), pal::blue);
        flat(p, rectPath(5, 13, 9, 14), pal::blue);
    } else {
        line(p, QPointF(5, 11.5), QPointF(11, 11.5), pal::ink);
        line(p, QPointF(5, 13.5), QPointF(9, 13.5), pal::ink);
    }
}

void octagon(QPainter &p, QPointF c, qreal r, const QBrush &fill)
{
    QPolygonF poly;
    // Starting at 22.5 degrees and stepping 45 puts every edge horizontal or vertical, which gives
    // a flat top. r is the distance to a vertex: drawAbort's 8.1 gives 2 × 8.1 × cos 22.5° ≈ 15
    // across the flats.
    for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(22.5 + 45 * i);
        poly << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    shape(p, path, fill);
}

QPainterPath cross(QPointF c, qreal half, qreal width)
{
    // Two flat-capped diagonals, each spanning ±half along both axes, are merged into one outline.
    // drawClose's half of 5 around (8, 8) covers 3 to 13 each way before the band width.
    return thick(segment(c - QPointF(half, half), c + QPointF(half, half)), width)
            .united(thick(segment(c + QPointF(-half, half), c + QPointF(half, -half)), width))
            .simplified();
}

void redCross(QPainter &p, QPointF c, qreal half, qreal width)
{
    shape(p, cross(c, half, width),
          diagonal(c - QPointF(half, half), c + QPointF(half, half), pal::redLight, pal::red));
}

void checkMark(QPainter &p, QPointF a, QPointF b, QPointF c, qreal width)
{
    QPainterPath centre(a);
    centre.lineTo(b);
    centre.lineTo(c);
    // The miter join keeps the bend at b sharp. The gradient runs from the tip's height (c.y) down
    // to 3 below the start, so with drawComplete's points it spans y 3.5 to 11.5.
    shape(p, thick(centre, width, Qt::FlatCap, Qt::MiterJoin),
          vertical(c.y(), a.y() + 3, pal::greenLight, pal::green));
}

// Small corner marks shared by several pictures.
void badgeArrow(QPainter &p, qreal x, qreal y)
{
    // A right-pointing arrow 7.5 long from (x, y), with a head 4 long and 6 wide. The gradient
    // spans y ± 3, the height of the head. With drawFindAgain's (0.6, 12.5), the tip lands at x
    // 8.1.
    shape(p, arrow(segment(QPointF(x, y), QPointF(x + 7.5, y)), 2.6, 4, 6),
          vertical(y - 3, y + 3, pal::greenLight, pal::green));
}

void badgeRecord(QPainter &p, QPointF c)
{
    // The gradient's centre is moved up-left by 1.2 so the dot looks lit from the upper left, like
    // the other round shapes.
    QRadialGradient g(c - QPointF(1.2, 1.2), 4);
    g.setColorAt(0, pal::redLight);
    g.setColorAt(1, pal::red);
    shape(p, ellipsePath(c, 3.3, 3.3), g);
}

void badgePlay(QPainter &p, QRectF r)
{
    // A triangle from r's left edge to the middle of its right edge.
    shape(p, polygonPath({r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()}),
          vertical(r.top(), r.bottom(), pal::greenLight, pal::green));
}

void badgeDisk(QPainter &p, qreal x, qreal y)
{
    // A floppy of 8x8 with its corner at (x, y).
    shape(p, rectPath(x + 0.5, y + 0.5, x + 7.5, y + 7.5, 0.8),
          vertical(y, y + 8, pal::blue, pal::blueDark));
    // The shutter and label are inset inside the 8-pixel square and need no outline at this size.
    flat(p, rectPath(x + 2.5, y + 1, x + 5.5, y + 3.5), pal::steelLight);
    flat(p, rectPath(x + 2, y + 5, x + 6, y + 7), pal::paper);
}

void pencil(QPainter &p, QPointF tip, qreal length, qreal angleDeg)
{
    // Drawn pointing right from the tip, then turned.
    p.save();
    p.translate(tip);
    p.rotate(angleDeg);
    const qreal w = 3.6;
    // Layers from back to front: the body ends 1.8 before the far end, and the eraser overlaps it
    // by 0.2 so no gap shows. The wooden cone covers x 0 to 3.4. The graphite point is drawn last,
    // just past the tip.
    QPainterPath body = rectPath(3.2, -w / 2, length - 1.8, w / 2);
    shape(p, body, vertical(-w / 2, w / 2, pal::goldLight, pal::goldDark));
    shape(p, rectPath(length - 2, -w / 2, length, w / 2, 0.6), pal::pink);
    shape(p, polygonPath({QPointF(0, 0), QPointF(3.4, -w / 2), QPointF(3.4, w / 2)}),
          pal::woodLight);
    flat(p, polygonPath({QPointF(-0.3, 0), QPointF(1.4, -0.9), QPointF(1.4, 0.9)}), pal::outline);
    p.restore();
}

void clock(QPainter &p, QPointF c, qreal r)
{
    shape(p, ellipsePath(c, r, r), pal::paper);
    // The pen is set directly, so the hands do not take the outline pen's round join. They stop at
    // 65 % and 50 % of the radius so they stay inside the face's border.
    QPen hand(pal::outline, 1.1);
    hand.setCapStyle(Qt::RoundCap);
    p.setPen(hand);
    p.drawLine(c, c + QPointF(0, -r * 0.65));
    p.drawLine(c, c + QPointF(r * 0.5, 0));
}

void gear(QPainter &p, QPointF c, qreal outer, qreal inner, int teeth, qreal hole)
{
    QPolygonF poly;
    // Each tooth uses four vertices, a quarter step apart and offset by half a step. Two vertices
    // at the outer radius are followed by two at the inner, which gives a square-wave rim. With 8
    // teeth there are 32 vertices, 11.25 degrees apart.
    const int steps = teeth * 4;
    for (int i = 0; i < steps; ++i) {
        const qreal a = 2 * M_PI * (i + 0.5) / steps;
        const bool tooth = (i % 4) < 2;
        const qreal r = tooth ? outer : inner;
        poly << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    // Subtracting the hole lets the picture's background show through the centre of the gear.
    path = path.subtracted(ellipsePath(c, hole, hole));
    shape(p, path,
          diagonal(c - QPointF(outer, outer), c + QPointF(outer, outer), pal::steelLight,
                   pal::steelDark));
}

// Letter shapes for the few pictures that show text, drawn as strokes.
QPainterPath letterA(QRectF r, qreal width)
{
    // The legs are one path: up from the bottom-left, to the apex, and down to the bottom-right.
    // It is inset by half the width so the flat-capped stroke ends on r's bottom corners instead
    // of past them. The crossbar sits 66 % down, is inset 25 % of the width each side and is 0.8
    // times as thick.
    QPainterPath legs(r.bottomLeft() + QPointF(width / 2, 0));
    legs.lineTo(QPointF(r.center().x(), r.top() + width / 2));
    legs.lineTo(r.bottomRight() - QPointF(width / 2, 0));
    const qreal barY = r.top() + r.height() * 0.66;
    const qreal inset = r.width() * 0.25;
    return thick(legs, width, Qt::FlatCap, Qt::MiterJoin)
            .united(thick(
                    segment(QPointF(r.left() + inset, barY), QPointF(r.right() - inset, barY)),
                    width * 0.8))
            .simplified();
}

QPainterPath letterB(QRectF r, qreal width)
{
    // Built from two subpaths. The first is the spine and the upper bowl, closing back to the
    // spine at mid. The second, after moveTo, is the lower bowl. Its control points reach 0.1 ×
    // width past r's right edge, while the upper bowl's stop 0.2 × width inside it, so the lower
    // bowl bulges further.
    const qreal x0 = r.left() + width / 2, y0 = r.top() + width / 2, y1 = r.bottom() - width / 2;
    const qreal mid = (y0 + y1) / 2;
    QPainterPath c;
    c.moveTo(x0, y1);
    c.lineTo(x0, y0);
    c.lineTo(r.right() - r.width() * 0.4, y0);
    c.cubicTo(QPointF(r.right() - width * 0.2, y0), QPointF(r.right() - width * 0.2, mid),
              QPointF(r.right() - r.width() * 0.4, mid));
    c.lineTo(x0, mid);
    c.moveTo(r.right() - r.width() * 0.4, mid);
    c.cubicTo(QPointF(r.right() + width * 0.1, mid), QPointF(r.right() + width * 0.1, y1),
              QPointF(r.right() - r.width() * 0.4, y1));
    c.lineTo(x0, y1);
    return thick(c, width, Qt::SquareCap, Qt::MiterJoin);
}

// The product's emblem: a blue tile carrying a two-tone "V" over the rows of
// a project tree. Drawn in a 45x60 design box mapped onto r.
void emblem(QPainter &p, QRectF r, bool rows, qreal outlineWidth = 1.0)
{
    p.save();
    p.translate(r.topLeft());
    // After this scaling, the design works in a fixed 45-by-60 box whatever r's size. unit undoes
    // the horizontal scale, so outlineWidth × unit gives outlineWidth device pixels across. In
    // drawMiniLogo, r is 15 wide, so the scale is 1/3 and unit is 3. When r's height does not keep
    // the 45:60 ratio, as in drawWordmark's 22 by 24, vertical strokes come out at a different
    // width.
    p.scale(r.width() / 45.0, r.height() / 60.0);
    const qreal unit = 45.0 / r.width();
    const qreal radius = rows ? 7 : 9;
    QPainterPath tile = rectPath(0, 0, 45, 60, radius);
    QLinearGradient bg(0, 0, 0, 60);
    bg.setColorAt(0, QColor(0x3a, 0x7e, 0xd6));
    bg.setColorAt(1, QColor(0x15, 0x36, 0x6c));
    shape(p, tile, bg, outlineWidth * unit);
    // A soft sheen over the upper half.
    QPainterPath sheen;
    // The sheen is inset 3 from the tile and follows its rounded top corners with a radius 2
    // smaller. Its lower edge dips to about y 23.5 in the middle: the quadratic curve's midpoint
    // is (20 + 2 × 27 + 20) / 4. Its alpha fades from 70 to 0.
    sheen.moveTo(3, 3 + radius - 2);
    sheen.quadTo(3, 3, 3 + radius - 2, 3);
    sheen.lineTo(42 - radius + 2, 3);
    sheen.quadTo(42, 3, 42, 3 + radius - 2);
    sheen.lineTo(42, 20);
    sheen.quadTo(22.5, 27, 3, 20);
    sheen.closeSubpath();
    QLinearGradient sg(0, 3, 0, 26);
    sg.setColorAt(0, QColor(255, 255, 255, 70));
    sg.setColorAt(1, QColor(255, 255, 255, 0));
    flat(p, sheen, sg);

    // The V is shorter when tree rows must fit below it. inner is where the two halves meet inside
    // the notch, 62 % of the way down: 8 + 30 × 0.62 = 26.6 with rows, and 11 + 39 × 0.62 = 35.18
    // without. Both halves meet on x = 22.5, the middle of the 45-wide box.
    const qreal vTop = rows ? 8 : 11;
    const qreal vBottom = rows ? 38 : 50;
    const qreal inner = vTop + (vBottom - vTop) * 0.62;
    QPainterPath left = polygonPath(
            {QPointF(6.5, vTop), QPointF(16, vTop), QPointF(22.5, inner), QPointF(22.5, vBottom)});
    QPainterPath right = polygonPath(
            {QPointF(22.5, inner), QPointF(29, vTop), QPointF(38.5, vTop), QPointF(22.5, vBottom)});
    shape(p, left, vertical(vTop, vBottom, pal::white, QColor(0xd4, 0xe2, 0xf5)),
          outlineWidth * unit);
    shape(p, right, vertical(vTop, vBottom, pal::goldLight, pal::gold), outlineWidth * unit);

    if (rows) {
        // Three rows of a tree: a node and its two children.
        const QColor rowText(0xc8, 0xda, 0xf3);
        // The branch lines are drawn before the boxes. The child's box, starting at x = 15, covers
        // the end of the horizontal line, and the parent's box ends at y = 48, where the vertical
        // line begins.
        QPen branch(rowText, 1.2 * unit);
        p.setPen(branch);
        p.drawLine(QPointF(10, 48), QPointF(10, 54.5));
        p.drawLine(QPointF(10, 54.5), QPointF(15, 54.5));
        shape(p, rectPath(7, 42, 13, 48, 1), pal::gold, outlineWidth * unit * 0.8);
        flat(p, rectPath(16, 44, 36, 46.5, 1.2), rowText);
        shape(p, rectPath(15, 52, 20, 57, 1), pal::white, outlineWidth * unit * 0.8);
        flat(p, rectPath(23, 53.3, 38, 55.8, 1.2), rowText);
    }
    p.restore();
}

// ---- the pictures --------------------------------------------------------------

void drawAbort(QPainter &p)
{
    // Radius 8.1 around (8, 8) puts the flat sides just inside the 16-pixel picture. The white bar
    // is 3 pixels high, centred on y = 8.
    octagon(p, QPointF(8, 8), 8.1,
            diagonal(QPointF(2, 2), QPointF(14, 14), pal::redLight, pal::redDark));
    shape(p, rectPath(3.5, 6.5, 12.5, 9.5, 0.5), pal::white);
}

void drawAbout(QPainter &p)
{
    QRadialGradient g(QPointF(5.5, 4.5), 12);
    g.setColorAt(0, pal::blueLight);
    g.setColorAt(0.45, pal::blue);
    g.setColorAt(1, pal::blueDark);
    shape(p, ellipsePath(QPointF(8, 8), 7.5, 7.5), g);
    // A dot and a stem in white on the blue disc.
    flat(p, ellipsePath(QPointF(8, 4.6), 1.4, 1.4), pal::white);
    flat(p, rectPath(6.8, 7, 9.2, 12.5, 0.5), pal::white);
}

void drawAttrOff(QPainter &p)
{
    // Same 11-pixel rounded box as drawAttrOn, so the two states line up when swapped.
    shape(p, rectPath(0.5, 0.5, 10.5, 10.5, 2), vertical(0, 11, pal::white, pal::steelLight));
}

void drawAttrOn(QPainter &p)
{
    shape(p, rectPath(0.5, 0.5, 10.5, 10.5, 2), vertical(0, 11, pal::green, pal::greenDark));
    // The tick gets its own pen because shape() left the outline pen set. The brush is cleared so
    // no fill from the box carries over.
    QPen tick(pal::white, 1.8);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(2.8, 5.6), QPointF(4.6, 7.6), QPointF(8.2, 3.2)}));
}

void drawBackup(QPainter &p)
{
    // The second page is offset 3 right and 2 down and drawn over the first. The clock is drawn
    // last, over the lower-right corner.
    page(p, QRectF(0.5, 0.5, 9, 11), 3, 3);
    page(p, QRectF(3.5, 2.5, 9, 11), 3, 4);
    clock(p, QPointF(11.5, 11.5), 4);
}

void drawBroom(QPainter &p)
{
    // Handle from the top right down to the binding.
    shape(p, thick(segment(QPointF(16.8, 1.2), QPointF(8.6, 9.4)), 2.4, Qt::RoundCap),
          vertical(1, 10, pal::woodLight, pal::wood));
    // Bristles fanning out to the bottom left.
    QPainterPath bristles;
    bristles.moveTo(6.2, 8.2);
    bristles.lineTo(9.8, 11.8);
    bristles.quadTo(8.8, 15.4, 5.2, 17.4);
    bristles.lineTo(0.6, 12.8);
    bristles.quadTo(2.6, 9.2, 6.2, 8.2);
    shape(p, bristles, diagonal(QPointF(8, 10), QPointF(2, 16), pal::goldLight, pal::goldDark));
    QPen straw(pal::goldDark, 0.9);
    p.setPen(straw);
    p.drawLine(QPointF(6.6, 11.4), QPointF(3.0, 15.0));
    p.drawLine(QPointF(8.0, 12.6), QPointF(5.2, 15.8));
    p.drawLine(QPointF(5.2, 10.2), QPointF(2.0, 13.2));
    // Binding.
    shape(p, thick(segment(QPointF(5.6, 7.8), QPointF(10.2, 12.4)), 2.6),
          vertical(7, 13, pal::redLight, pal::red));
}

void drawBgColor(QPainter &p)
{
    // A painter's palette with its thumb hole.
    QPainterPath board = ellipsePath(QPointF(8, 8.5), 7.5, 6.2);
    // The hole is cut out of the board's path instead of painted, so the picture's background
    // shows through it.
    board = board.subtracted(ellipsePath(QPointF(5.2, 11.2), 1.5, 1.3));
    shape(p, board, diagonal(QPointF(1, 3), QPointF(15, 14), pal::woodLight, pal::wood));
    shape(p, ellipsePath(QPointF(4.4, 6.4), 1.7, 1.7), pal::red);
    shape(p, ellipsePath(QPointF(8.4, 4.9), 1.7, 1.7), pal::gold);
    shape(p, ellipsePath(QPointF(12.1, 7.0), 1.7, 1.7), pal::green);
    shape(p, ellipsePath(QPointF(10.4, 11.0), 1.7, 1.7), pal::blue);
}

void bullet(QPainter &p, bool on)
{
    // The ring's gradient runs from steelLight at the top to white at the bottom, so it looks
    // sunken. The "on" dot has no outline and is 2.6 in radius inside the 5-radius ring.
    shape(p, ellipsePath(QPointF(8, 8), 5, 5), vertical(3, 13, pal::steelLight, pal::white));
    if (on) {
        QRadialGradient g(QPointF(7, 7), 3.5);
        g.setColorAt(0, pal::blueLight);
        g.setColorAt(1, pal::blueDark);
        flat(p, ellipsePath(QPointF(8, 8), 2.6, 2.6), g);
    }
}

void drawBulletOff(QPainter &p)
{
    bullet(p, false);
}

void drawBulletOn(QPainter &p)
{
    bullet(p, true);
}

void drawButtons(QPainter &p)
{
    // Two identical bars, 5.5 high, each with a centred dark line as a label.
    for (qreal y : {1.5, 9.5}) {
        shape(p, rectPath(0.5, y, 15.5, y + 5.5, 1.5),
              vertical(y, y + 5.5, pal::white, pal::steel));
        line(p, QPointF(4, y + 3), QPointF(12, y + 3), pal::steelDark);
    }
}

void macroKey(QPainter &p)
{
    // All of the macro pictures share this key at the upper left, which leaves the lower-right
    // corner free for a badge.
    keycap(p, QRectF(0.5, 1.5, 11, 10));
}

void drawCancelLearn(QPainter &p)
{
    macroKey(p);
    // The cross, centred on (12, 12), covers the key's lower-right corner.
    redCross(p, QPointF(12, 12), 2.6, 2.6);
}

void drawClean(QPainter &p)
{
    // An eraser rubbing out a line.
    line(p, QPointF(1, 14.5), QPointF(7, 14.5), pal::ink);
    p.save();
    p.translate(8.6, 8.2);
    p.rotate(-40);
    shape(p, rectPath(-6.5, -3.2, 0, 3.2, 0.8), vertical(-3, 3, pal::white, pal::pink));
    shape(p, rectPath(0, -3.2, 6.5, 3.2, 0.8), vertical(-3, 3, pal::blueLight, pal::blue));
    p.restore();
}

void drawClose(QPainter &p)
{
    redCross(p, QPointF(8, 8), 5, 3.6);
}

void drawComplete(QPainter &p)
{
    // A short stroke from a down to b, then a long one up to c.
    checkMark(p, QPointF(2, 8.5), QPointF(6.2, 12.8), QPointF(14, 3.5), 3.2);
}

void drawContents(QPainter &p)
{
    // A closed book seen from the front, pages showing at the fore edge.
    shape(p, rectPath(3.5, 1.5, 14.5, 15.5, 1), pal::paper);
    shape(p, rectPath(1.5, 0.5, 12.5, 14.5, 1),
          diagonal(QPointF(1, 0), QPointF(13, 15), pal::blue, pal::blueDark));
    line(p, QPointF(3.5, 1), QPointF(3.5, 14), pal::blueDark);
    shape(p, rectPath(5.5, 3.5, 10.5, 6.5), pal::goldLight);
    // A bookmark ribbon hanging below the book, with a notch cut up to y = 15.6 between its two
    // ends.
    flat(p,
         polygonPath({QPointF(8, 14.5), QPointF(10, 14.5), QPointF(10, 16.5), QPointF(9, 15.6),
                      QPointF(8, 16.5)}),
         pal::red);
}

void drawControlChar(QPainter &p)
{
    // "^C" as the editor shows a control character: light on a dark cell.
    shape(p, rectPath(0.5, 2.5, 15.5, 13.5, 2),
          vertical(2, 14, QColor(0x4a, 0x55, 0x66), pal::outline));
    // The caret is drawn as an open polyline, and the C as an open arc. The brush is cleared
    // because drawPath would otherwise fill the arc with the cell's gradient, which shape() left
    // set.
    QPen glyph(pal::goldLight, 1.6);
    glyph.setCapStyle(Qt::RoundCap);
    glyph.setJoinStyle(Qt::RoundJoin);
    p.setPen(glyph);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(2.8, 8), QPointF(5, 5.2), QPointF(7.2, 8)}));
    QPainterPath c;
    // The arc starts at 55 degrees and sweeps 250 degrees counter-clockwise, to 305. The
    // 110-degree gap faces right, like the opening of a C.
    c.arcMoveTo(QRectF(8.6, 5, 5.6, 6), 55);
    c.arcTo(QRectF(8.6, 5, 5.6, 6), 55, 250);
    p.setPen(QPen(pal::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(c);
}

void drawCopy(QPainter &p)
{
    // The front page is shifted 5 right and 4 down, so both pages' folds and lines stay visible.
    page(p, QRectF(0.5, 0.5, 9, 11), 3, 4);
    page(p, QRectF(5.5, 4.5, 10, 11), 3, 4);
}

void drawCut(QPainter &p)
{
    // Blades crossing at the pivot, handles below.
    shape(p,
          polygonPath(
                  {QPointF(4.6, 9.4), QPointF(7.2, 10.6), QPointF(12.8, 0.6), QPointF(11.2, 0.4)}),
          vertical(0, 10, pal::white, pal::steelLight));
    shape(p,
          polygonPath(
                  {QPointF(11.4, 9.4), QPointF(8.8, 10.6), QPointF(3.2, 0.6), QPointF(4.8, 0.4)}),
          vertical(0, 10, pal::white, pal::steelLight));
    flat(p, ellipsePath(QPointF(8, 6.1), 0.9, 0.9), pal::outline);
    for (qreal x : {4.2, 11.8}) {
        // Each handle is a ring made by subtracting a smaller ellipse, so the background shows
        // through the finger hole.
        QPainterPath ring = ellipsePath(QPointF(x, 12.4), 3.2, 3.1)
                                    .subtracted(ellipsePath(QPointF(x, 12.4), 1.3, 1.2));
        shape(p, ring, vertical(9, 15.5, pal::redLight, pal::redDark));
    }
}

void drawExit(QPainter &p)
{
    // A door standing open, and the way out.
    shape(p, rectPath(1.5, 0.5, 10.5, 15.5), pal::woodDark);
    flat(p, rectPath(2.5, 1.5, 9.5, 15), QColor(0x3a, 0x2a, 0x1c));
    shape(p,
          polygonPath(
                  {QPointF(1.5, 0.5), QPointF(6.5, 2.5), QPointF(6.5, 15.5), QPointF(1.5, 15.5)}),
          vertical(0, 16, pal::woodLight, pal::wood));
    flat(p, ellipsePath(QPointF(5.2, 8.5), 0.8, 0.8), pal::goldLight);
    shape(p, arrow(segment(QPointF(6.8, 8.5), QPointF(15.6, 8.5)), 3, 4.6, 7.4),
          vertical(5, 12, pal::greenLight, pal::green));
}

void drawEye(QPainter &p)
{
    QPainterPath almond;
    // Two quadratic curves meet at the corners (0.8, 9) and (24.2, 9). Their control points at y
    // ±12.6 from 9 bulge the lids to y 2.7 at the top and 15.3 at the bottom, half the control
    // offset each way.
    almond.moveTo(0.8, 9);
    almond.quadTo(12.5, -3.6, 24.2, 9);
    almond.quadTo(12.5, 21.6, 0.8, 9);
    almond.closeSubpath();
    shape(p, almond, vertical(2, 16, pal::white, pal::steelLight), 1.2);
    p.save();
    // Clipping to the almond keeps the iris inside the lids. The clip also lets the iris cover the
    // inner half of the almond's outline. After restore clears the clip, the outline is stroked
    // again so it shows in full.
    p.setClipPath(almond);
    QRadialGradient iris(QPointF(11.5, 7.8), 6);
    iris.setColorAt(0, pal::blueLight);
    iris.setColorAt(0.6, pal::blue);
    iris.setColorAt(1, pal::blueDark);
    shape(p, ellipsePath(QPointF(12.5, 9), 5, 5), iris);
    flat(p, ellipsePath(QPointF(12.5, 9), 2.3, 2.3), pal::outline);
    flat(p, ellipsePath(QPointF(11, 7.4), 1.1, 1.1), pal::white);
    p.restore();
    p.setPen(outlinePen(1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(almond);
}

void drawFind(QPainter &p)
{
    magnifier(p, QPointF(6.5, 6.5), 5, 5.5);
}

void drawFindAgain(QPainter &p)
{
    // The glass is smaller and higher than in drawFind, which leaves room for the arrow badge at
    // the lower left.
    magnifier(p, QPointF(7.5, 5.5), 4.6, 4.8);
    badgeArrow(p, 0.6, 12.5);
}

void drawFinishLearn(QPainter &p)
{
    // An outlined square inside an 11-pixel picture.
    shape(p, rectPath(1.5, 1.5, 9.5, 9.5, 1.5),
          diagonal(QPointF(1, 1), QPointF(10, 10), pal::redLight, pal::redDark));
}

void drawFontSize(QPainter &p)
{
    // A large dark A and a small blue one share the bottom line at about y 13.5.
    flat(p, letterA(QRectF(0.2, 0.5, 10, 13), 2.4), pal::navy);
    flat(p, letterA(QRectF(9.6, 5.5, 6.2, 8), 1.7), pal::blue);
}

void drawGoto(QPainter &p)
{
    // Zero lines are asked for so the page's own lines do not run through the highlight. The lines
    // drawn here skip the band from 7 to 10, and the two below it are shorter (ending at 11
    // instead of 13). The arrow is drawn last and points into the highlighted line.
    page(p, QRectF(4.5, 0.5, 11, 15), 3, 0);
    for (qreal y : {3.5, 5.5, 11.5, 13.5})
        line(p, QPointF(7, y), QPointF(y > 12 ? 11 : 13, y), pal::ink);
    flat(p, rectPath(6, 7, 14, 10), pal::gold);
    shape(p, arrow(segment(QPointF(0.2, 8.5), QPointF(9.5, 8.5)), 2.6, 4, 6.4),
          vertical(5, 12, pal::redLight, pal::red));
}

void drawHatchet(QPainter &p)
{
    // Drawn upright with the head at the top and the blade to the right, then
    // tilted and fitted into the picture.
    const QPainterPath handle
            = thick(segment(QPointF(0, -7.6), QPointF(0, 8.6)), 2.6, Qt::RoundCap);
    QPainterPath head;
    head.moveTo(-2.4, -9.4);
    head.lineTo(-2.4, -4.4);
    head.lineTo(1.6, -4.4);
    head.lineTo(6.8, -0.6);
    head.quadTo(9.6, -7.2, 6.8, -13.4);
    head.lineTo(1.6, -9.4);
    head.closeSubpath();
    QTransform turn;
    turn.rotate(38);
    // The rotated shape's bounds are padded by 0.6 so the outline's half-width fits too. Scaling
    // by the smaller of the two ratios fits the larger side into 15.4 pixels.
    const QRectF box = turn.map(handle.united(head)).boundingRect().adjusted(-0.6, -0.6, 0.6, 0.6);
    const qreal scale = qMin(15.4 / box.width(), 15.4 / box.height());
    // A QTransform product applies its left factor first, so the shape is turned and then scaled.
    // The centre of the fitted shape's bounds is then moved to (8, 8).
    QTransform fit = turn * QTransform::fromScale(scale, scale);
    const QRectF fitted = fit.map(handle.united(head)).boundingRect();
    fit *= QTransform::fromTranslate(8 - fitted.center().x(), 8 - fitted.center().y());
    p.save();
    // setTransform replaces the painter's transform instead of adding to it, so this picture does
    // not follow any transform already set on the painter. Dividing pen widths by scale keeps the
    // outline at 1 device pixel.
    p.setTransform(fit);
    const qreal pen = 1.0 / scale;
    shape(p, handle, diagonal(QPointF(-1.3, 0), QPointF(1.3, 0), pal::woodLight, pal::wood), pen);
    shape(p, head, diagonal(QPointF(0, -7), QPointF(7, -7), pal::steel, pal::steelLight), pen);
    // The bright ground edge.
    QPainterPath edge(QPointF(6.0, -12.0));
    edge.quadTo(8.4, -7.0, 6.0, -2.0);
    p.setPen(QPen(pal::white, 1.3 / scale));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);
    p.restore();
}

void drawLearnKeys(QPainter &p)
{
    macroKey(p);
    // The red dot badge sits on the key's lower-right corner.
    badgeRecord(p, QPointF(12, 12));
}

void drawLoadMacro(QPainter &p)
{
    macroKey(p);
    // The open folder's flap reaches 1.5 past the rectangle's right edge.
    folder(p, QRectF(7.5, 8.5, 8, 7), true);
}

void drawLogo(QPainter &p)
{
    // The picture is 49 by 64, and the 44-by-59 emblem leaves a 2.5 margin around it.
    emblem(p, QRectF(2.5, 2.5, 44, 59), true);
}

void drawMiniLogo(QPainter &p)
{
    emblem(p, QRectF(0.5, 0.5, 15, 15), false);
}

void drawWordmark(QPainter &p)
{
    // The emblem is drawn at 22 by 24, so its design box is squeezed more vertically than
    // horizontally.
    emblem(p, QRectF(1.5, 1.5, 22, 24), false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(23);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    QPainterPath text;
    // addText places the text's baseline at y = 0. The bounding box's left edge need not be 0, so
    // box.left() is subtracted to centre the visible ink. Here x centres the text between 28 and
    // the picture's right edge at 165.
    text.addText(0, 0, font, QStringLiteral("Velmorand"));
    const QRectF box = text.boundingRect();
    // Centred in the space right of the emblem, on the emblem's baseline.
    const qreal x = 28 + (165 - 28 - box.width()) / 2 - box.left();
    text.translate(x, 21);
    QLinearGradient g(0, 4, 0, 22);
    g.setColorAt(0, QColor(0x2c, 0x5e, 0xa8));
    g.setColorAt(1, pal::navy);
    flat(p, text, g);
}

void drawNew(QPainter &p)
{
    page(p, QRectF(1.5, 0.5, 11, 15), 4, 5);
    // A sparkle: the page is fresh.
    QPainterPath star;
    // Eight points alternate between radius 3.6 and 1.2, starting straight up at -π/2. That gives
    // four long rays pointing up, right, down and left.
    const QPointF c(12.5, 3.5);
    for (int i = 0; i < 8; ++i) {
        const qreal a = M_PI / 4 * i - M_PI / 2;
        const qreal r = (i % 2 == 0) ? 3.6 : 1.2;
        const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    shape(p, star, pal::gold, 0.9);
}

void drawOpen(QPainter &p)
{
    folder(p, QRectF(0.5, 2.5, 14, 12), true);
}

void drawParen(QPainter &p)
{
    // A matched pair, both marked.
    const QColor mark(0xfb, 0xe9, 0xae);
    // Two pale highlight boxes, one behind each bracket. The brackets are open curves, so the
    // brush is cleared before drawPath. The dot between them is drawn last.
    flat(p, rectPath(1, 1, 7, 15), mark);
    flat(p, rectPath(9, 1, 15, 15), mark);
    QPen pen(pal::navy, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath left(QPointF(5, 2.5));
    left.quadTo(1.2, 8, 5, 13.5);
    QPainterPath right(QPointF(11, 2.5));
    right.quadTo(14.8, 8, 11, 13.5);
    p.drawPath(left);
    p.drawPath(right);
    flat(p, ellipsePath(QPointF(8, 8), 1, 1), pal::ink);
}

void drawPaste(QPainter &p)
{
    // A clipboard, then its steel clip over the top edge. The page is drawn last, over the lower
    // right.
    shape(p, rectPath(1.5, 1.5, 11.5, 15.5, 1.2), vertical(1, 16, pal::woodLight, pal::wood));
    shape(p, rectPath(4.5, 0.5, 8.5, 3.5, 1), vertical(0, 4, pal::steelLight, pal::steel));
    page(p, QRectF(6.5, 5.5, 9, 10), 3, 3);
}

void drawPause(QPainter &p)
{
    // Two 3-wide bars with a 3-pixel gap, in a 16-by-14 picture.
    for (qreal x : {3.5, 9.5})
        shape(p, rectPath(x, 1.5, x + 3, 12.5, 1), vertical(1, 13, pal::blueLight, pal::blue));
}

void drawPclose(QPainter &p)
{
    // The closed folder sits high enough that the cross badge at (12, 12) overlaps its lower-right
    // corner.
    folder(p, QRectF(0.5, 1.5, 14, 11), false);
    redCross(p, QPointF(12, 12), 2.6, 2.6);
}

void drawPref(QPainter &p)
{
    // 8 teeth between radii 4.4 and 6.2 around (6.5, 6.5). The disk badge is drawn after it, over
    // the gear's lower-right quarter.
    gear(p, QPointF(6.5, 6.5), 6.2, 4.4, 8, 1.8);
    badgeDisk(p, 8, 8);
}

void drawPrint(QPainter &p)
{
    printer(p, false);
}

void drawPrintSel(QPainter &p)
{
    printer(p, true);
}

void drawRcmenu(QPainter &p)
{
    // A pop-up menu with a highlighted entry, and the pointer that opened it.
    shape(p, rectPath(4.5, 3.5, 15.5, 15.5), pal::paper);
    line(p, QPointF(6.5, 6), QPointF(13.5, 6), pal::ink);
    flat(p, rectPath(5, 8, 15, 11), pal::blue);
    line(p, QPointF(6.5, 9.5), QPointF(12.5, 9.5), pal::white);
    line(p, QPointF(6.5, 13.5), QPointF(11.5, 13.5), pal::ink);
    shape(p,
          polygonPath({QPointF(0.5, 0.5), QPointF(0.5, 9), QPointF(2.6, 7), QPointF(4.2, 10.3),
                       QPointF(5.7, 9.6), QPointF(4.2, 6.5), QPointF(7, 6.3)}),
          pal::white);
}

void drawReRun(QPainter &p)
{
    // The arc runs clockwise from the upper left almost all the way round. The head sits at its
    // end, pointing along the circle.
    shape(p, arrow(arcLine(QPointF(8, 8.5), 5.2, 135, -300), 2.8, 4.4, 6.6),
          diagonal(QPointF(2, 2), QPointF(14, 14), pal::greenLight, pal::green));
}

// A hooked arrow: from the bottom it bends over and points back sideways.
QPainterPath hookArrow(bool toLeft)
{
    // x mirrors each horizontal coordinate about 16 unless toLeft is set. For Redo the start is
    // (3.4, 15.2) and the tip is at x 15. The path rises and bends over through a cubic curve,
    // then runs straight to the tip. The tip's direction is therefore horizontal.
    const auto x = [toLeft](qreal v) { return toLeft ? v : 16 - v; };
    QPainterPath c(QPointF(x(12.6), 15.2));
    c.cubicTo(QPointF(x(14.6), 9.6), QPointF(x(12.8), 5.2), QPointF(x(7.4), 5.2));
    c.lineTo(QPointF(x(1.0), 5.2));
    return arrow(c, 3.0, 5.2, 8.6);
}

void drawRedo(QPainter &p)
{
    shape(p, hookArrow(false), vertical(1, 15, pal::blueLight, pal::blue));
}

void replaceLetters(QPainter &p)
{
    // The A at the top left is the old text, and the B in a highlight box at the lower right is
    // the new text. The curved orange arrow runs from A to B. Its 0.8 outline is thinner than the
    // usual 1 so that it does not fill the narrow shaft.
    flat(p, letterA(QRectF(0.3, 0.5, 7.4, 8), 1.8), pal::steelDark);
    flat(p, rectPath(8.5, 7, 16, 16, 1), QColor(0xfb, 0xe9, 0xae));
    flat(p, letterB(QRectF(9.6, 7.5, 5.8, 8), 1.8), pal::blueDark);
    QPainterPath c(QPointF(7.6, 2.8));
    c.quadTo(12.2, 2.4, 12.4, 6.8);
    shape(p, arrow(c, 1.8, 3.2, 4.6), pal::orange, 0.8);
}

void drawReplace(QPainter &p)
{
    replaceLetters(p);
}

void drawReplaceAgain(QPainter &p)
{
    replaceLetters(p);
    // The arrow badge sits below the A, where the picture is otherwise empty.
    badgeArrow(p, 0.6, 12.5);
}

void drawReplayKeys(QPainter &p)
{
    macroKey(p);
    // The play triangle spans x 9 to 15.5 on the key's lower-right corner.
    badgePlay(p, QRectF(9, 8, 6.5, 7.5));
}

void drawResume(QPainter &p)
{
    // One outlined triangle pointing right, in a 16-by-14 picture.
    shape(p, polygonPath({QPointF(3.5, 1), QPointF(13.5, 7), QPointF(3.5, 13)}),
          vertical(1, 13, pal::greenLight, pal::green));
}

void drawRevert(QPainter &p)
{
    // The page, and the arrow of Undo taking it back.
    page(p, QRectF(4.5, 0.5, 11, 15), 3, 5);
    // The arrow starts below the page, bends left and ends past the page's left edge at x = 0.4.
    // It is drawn after the page so it stays on top.
    QPainterPath c(QPointF(9.6, 15.4));
    c.cubicTo(QPointF(11.2, 11.4), QPointF(9.6, 8.2), QPointF(5.8, 8.2));
    c.lineTo(QPointF(0.4, 8.2));
    shape(p, arrow(c, 2.6, 4.4, 7.2), vertical(4, 16, pal::goldLight, pal::orange));
}

void drawSave(QPainter &p)
{
    disk(p, QRectF(0.5, 0.5, 15, 15));
}

void drawSaveAs(QPainter &p)
{
    disk(p, QRectF(0.5, 0.5, 13, 13));
    // The disk is drawn 2 smaller than in drawSave, leaving the lower-right corner for the pencil.
    pencil(p, QPointF(7.6, 15.2), 10.5, -45);
}

void drawSplash(QPainter &p)
{
    const QRectF all(0, 0, 360, 240);
    QLinearGradient bg(0, 0, 360, 240);
    bg.setColorAt(0, QColor(0x23, 0x4a, 0x86));
    bg.setColorAt(1, QColor(0x0d, 0x1c, 0x38));
    // The whole 360-by-240 picture is filled first, so later layers can be drawn with transparency
    // over a known background.
    p.fillRect(all, bg);
    // A faint drawing-board grid.
    p.setPen(QPen(QColor(255, 255, 255, 16), 1));
    // Grid lines every 15 pixels, set on half-pixel positions so each 1-pixel line covers one
    // column or row. Their alpha is 16, so they barely show.
    for (int x = 15; x < 360; x += 15)
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, 240));
    for (int y = 15; y < 240; y += 15)
        p.drawLine(QPointF(0, y + 0.5), QPointF(360, y + 0.5));
    // A transparent-edged radial glow centred near the emblem, which spans x 30.5 to 117.5 and y
    // 52.5 to 168.5.
    QRadialGradient glow(QPointF(74, 112), 90);
    glow.setColorAt(0, QColor(0x6f, 0xa8, 0xf0, 90));
    glow.setColorAt(1, QColor(0x6f, 0xa8, 0xf0, 0));
    p.fillRect(all, glow);

    // 87 by 116 keeps the 45:60 ratio, so the 1.6 outline width holds in both directions.
    emblem(p, QRectF(30.5, 52.5, 87, 116), true, 1.6);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setBold(true);
    // As large as fits between the emblem and the right margin.
    for (int size = 40; size > 12; --size) {
        title.setPixelSize(size);
        if (QFontMetricsF(title).horizontalAdvance(QStringLiteral("Velmorand")) <= 196)
            break;
    }
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(14);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);

    QPainterPath name;
    name.addText(140, 108, title, QStringLiteral("Velmorand"));
    // The title is drawn twice: first a translucent black copy offset by (1.5, 2) as a shadow,
    // then the gradient-filled text over it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawPath(name.translated(1.5, 2));
    p.setBrush(vertical(80, 110, pal::white, QColor(0xd6, 0xe4, 0xf7)));
    p.drawPath(name);
    // The gold rule and the tagline box both stretch from x = 141 to the title's right end, so
    // they follow whatever size the loop chose.
    const qreal nameRight = name.boundingRect().right();
    p.fillRect(QRectF(141, 120, nameRight - 141, 2.5), pal::gold);
    p.setFont(sub);
    p.setPen(QColor(0xb4, 0xcf, 0xf2));
    p.drawText(QPointF(141, 143), QStringLiteral("Project workbench"));
    p.setFont(small);
    p.setPen(QColor(0x9d, 0xb3, 0xd3));
    p.drawText(QRectF(141, 150, nameRight - 141, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Navigator \u00b7 Editor \u00b7 Tools"));

    p.setFont(small);
    p.setPen(QColor(0xd8, 0xe3, 0xf3));
    // Right-aligned in a box ending at 344, which leaves a 16-pixel right margin.
    p.drawText(QRectF(0, 210, 344, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Version 1.0.2"));
    p.fillRect(QRectF(0, 236, 360, 4), pal::gold);
    p.setPen(QPen(QColor(0x08, 0x12, 0x26), 1));
    p.setBrush(Qt::NoBrush);
    // A rectangle at half-pixel coordinates 359 by 239 puts the 1-pixel border on the outermost
    // pixel ring of the image.
    p.drawRect(QRectF(0.5, 0.5, 359, 239));
}

void drawSyntax(QPainter &p)
{
    shape(p, rectPath(0.5, 0.5, 13.5, 13.5, 1), pal::paper);
    // Each bar is 2 pixels high from y. The rows of differently coloured bars stand for
    // highlighted words on the lines of a page.
    const auto bar = [&](qreal x0, qreal x1, qreal y, const QColor &c) {
        flat(p, rectPath(x0, y, x1, y + 2), c);
    };
    bar(2, 6, 2.5, QColor(0x8a, 0x4f, 0xc8));
    bar(7, 12, 2.5, pal::blueDark);
    bar(4, 9, 5.5, pal::green);
    bar(4, 6, 8.5, pal::red);
    bar(7, 12, 8.5, pal::outline);
    bar(2, 8, 11, pal::orange);
}

void drawTabWidth(QPainter &p)
{
    // An arrow pointing right, up to a dark tab stop at x 11.5 to 13.5. The ruler below marks
    // stops at the start, the middle and the end.
    shape(p, arrow(segment(QPointF(0.4, 6.5), QPointF(10.6, 6.5)), 2.8, 4.4, 7.4),
          vertical(3, 10, pal::blueLight, pal::blue));
    shape(p, rectPath(11.5, 1.5, 13.5, 11.5), pal::navy);
    // A ruler with the tab stops.
    line(p, QPointF(0.5, 14.5), QPointF(13.5, 14.5), pal::steelDark);
    for (qreal x : {0.5, 6.5, 13.0})
        line(p, QPointF(x, 12.5), QPointF(x, 14.5), pal::steelDark);
}

void drawUndo(QPainter &p)
{
    // The mirror of drawRedo's arrow.
    shape(p, hookArrow(true), vertical(1, 15, pal::blueLight, pal::blue));
}

void drawSaveMacro(QPainter &p)
{
    macroKey(p);
    // Same badge position as drawPref, over the key's lower-right corner.
    badgeDisk(p, 8, 8);
}

void drawToolbar(QPainter &p)
{
    // A window outline with a blue title bar, a light toolbar strip holding three coloured
    // buttons, and one text line below.
    shape(p, rectPath(0.5, 0.5, 15.5, 13.5, 1), pal::paper);
    flat(p, rectPath(1, 1, 15, 3.5), vertical(1, 4, pal::blue, pal::blueDark));
    flat(p, rectPath(1, 4, 15, 8.5), pal::steelLight);
    line(p, QPointF(1, 8.5), QPointF(15, 8.5), pal::steel);
    flat(p, rectPath(2.5, 5, 5.5, 8), pal::gold);
    flat(p, rectPath(6.5, 5, 9.5, 8), pal::green);
    flat(p, rectPath(10.5, 5, 13.5, 8), pal::red);
    line(p, QPointF(3, 11), QPointF(11, 11), pal::ink);
}

void drawWordWrapping(QPainter &p)
{
    flat(p, rectPath(0.5, 1, 15.5, 3), pal::ink);
    // The path runs right to (11, 7.5). arcTo first adds the short line to the arc's start at the
    // top of the circle, (11.5, 7.5), which is centred on (11.5, 10.5) with radius 3. It then
    // turns 180 degrees clockwise to (11.5, 13.5). It finishes left to x = 4.5, so the head points
    // back toward the start of the lines.
    QPainterPath wrap(QPointF(0.5, 7.5));
    wrap.lineTo(11, 7.5);
    wrap.arcTo(QRectF(8.5, 7.5, 6, 6), 90, -180);
    wrap.lineTo(4.5, 13.5);
    shape(p, arrow(wrap, 2.4, 4, 6.4), vertical(5, 16, pal::blueLight, pal::blue));
}

XpmOptions icon()
{
    // A default-constructed XpmOptions, used for every small picture.
    return XpmOptions();
}

XpmOptions large(int colours, const QColor &matte)
{
    // Starts from the defaults and overrides only these three fields. The logo, wordmark and
    // splash pass 96, 48 and 200 colours, each with its own matte.
    XpmOptions o;
    o.maxColours = colours;
    o.matte = matte;
    o.alphaCut = 70;
    return o;
}

} // namespace

const QVector<PictureDef> &pictureSpecs()
{
    // A function-local static, built once on the first call; C++ makes that first build
    // thread-safe. The reference returned stays valid for the rest of the program. Each entry
    // pairs a picture's pixel width and height with its draw function. The draw functions use
    // fixed coordinates for that size, so changing a size here needs matching changes in the
    // function.
    static const QVector<PictureDef> pictures = {
            {"abort", "velmorand-picAbort", 16, 16, drawAbort, icon()},
            {"about", "velmorand-picAbout", 16, 16, drawAbout, icon()},
            {"attr_off", "velmorand-picAttrOff", 11, 11, drawAttrOff, icon()},
            {"attr_on", "velmorand-picAttrOn", 11, 11, drawAttrOn, icon()},
            {"backup", "velmorand-picBackup", 16, 16, drawBackup, icon()},
            {"broom", "velmorand-picBroom", 18, 18, drawBroom, icon()},
            {"bg_color", "velmorand-picBgColor", 16, 16, drawBgColor, icon()},
            {"bullet_off", "velmorand-picBulletOff", 16, 16, drawBulletOff, icon()},
            {"bullet_on", "velmorand-picBulletOn", 16, 16, drawBulletOn, icon()},
            {"buttons", "velmorand-picButtons", 16, 16, drawButtons, icon()},
            {"cancel_learn", "velmorand-picCancelLearn", 16, 16, drawCancelLearn, icon()},
            {"clean", "velmorand-picClean", 16, 16, drawClean, icon()},
            {"close", "velmorand-picClose", 16, 16, drawClose, icon()},
            {"complete", "velmorand-picComplete", 16, 16, drawComplete, icon()},
            {"contents", "velmorand-picContents", 16, 16, drawContents, icon()},
            {"control_char", "velmorand-picControlChar", 16, 16, drawControlChar, icon()},
            {"copy", "velmorand-picCopy", 16, 16, drawCopy, icon()},
            {"cut", "velmorand-picCut", 16, 16, drawCut, icon()},
            {"exit", "velmorand-picExit", 16, 16, drawExit, icon()},
            {"eye", "velmorand-picEye", 25, 18, drawEye, icon()},
            {"find", "velmorand-picFind", 16, 16, drawFind, icon()},
            {"find_again", "velmorand-picFindAgain", 16, 16, drawFindAgain, icon()},
            {"finish_learn", "velmorand-picFinishLearn", 11, 11, drawFinishLearn, icon()},
            {"font_size", "velmorand-picFontSize", 16, 14, drawFontSize, icon()},
            {"goto", "velmorand-picGoto", 16, 16, drawGoto, icon()},
            {"hatchet", "velmorand-picHatchet", 16, 16, drawHatchet, icon()},
            {"learn_keys", "velmorand-picLearnKeys", 16, 16, drawLearnKeys, icon()},
            {"load_macro", "velmorand-picLoadMacro", 16, 16, drawLoadMacro, icon()},
            {"logo", "velmorand-picLogo", 49, 64, drawLogo, large(96, QColor(0xd4, 0xd8, 0xdd))},
            {"mini_logo", "velmorand-picMiniLogo", 16, 16, drawMiniLogo, icon()},
            {"wordmark", "velmorand-picVelmorand", 165, 27, drawWordmark,
             large(48, QColor(0xe4, 0xe6, 0xe9))},
            {"new", "velmorand-picNew", 16, 16, drawNew, icon()},
            {"open", "velmorand-picOpen", 16, 16, drawOpen, icon()},
            {"paren", "velmorand-picParen", 16, 16, drawParen, icon()},
            {"paste", "velmorand-picPaste", 16, 16, drawPaste, icon()},
            {"pause", "velmorand-picPause", 16, 14, drawPause, icon()},
            {"pclose", "velmorand-picPclose", 16, 16, drawPclose, icon()},
            {"pref", "velmorand-picPref", 16, 16, drawPref, icon()},
            {"print", "velmorand-picPrint", 16, 16, drawPrint, icon()},
            {"print_sel", "velmorand-picPrintSel", 16, 16, drawPrintSel, icon()},
            {"rcmenu", "velmorand-picRcmenu", 16, 16, drawRcmenu, icon()},
            {"rerun", "velmorand-picReRun", 16, 16, drawReRun, icon()},
            {"redo", "velmorand-picRedo", 16, 16, drawRedo, icon()},
            {"replace", "velmorand-picReplace", 16, 16, drawReplace, icon()},
            {"replace_again", "velmorand-picReplaceAgain", 16, 16, drawReplaceAgain, icon()},
            {"replay_keys", "velmorand-picReplayKeys", 16, 16, drawReplayKeys, icon()},
            {"resume", "velmorand-picResume", 16, 14, drawResume, icon()},
            {"revert", "velmorand-picRevert", 16, 16, drawRevert, icon()},
            {"save", "velmorand-picSave", 16, 16, drawSave, icon()},
            {"save_as", "velmorand-picSaveAs", 16, 16, drawSaveAs, icon()},
            {"splash", "velmorand-picSplash", 360, 240, drawSplash,
             large(200, QColor(0x20, 0x30, 0x50))},
            {"syntax", "velmorand-picSyntax", 14, 14, drawSyntax, icon()},
            {"tab_width", "velmorand-picTabWidth", 14, 16, drawTabWidth, icon()},
            {"undo", "velmorand-picUndo", 16, 16, drawUndo, icon()},
            {"save_macro", "velmorand-picSaveMacro", 16, 16, drawSaveMacro, icon()},
            {"toolbar", "velmorand-picToolbar", 16, 14, drawToolbar, icon()},
            {"word_wrapping", "velmorand-picWordWrapping", 16, 16, drawWordWrapping, icon()},
    };
    return pictures;
}
