// Draws the application icon at every size it is shipped at: a setting circle with its graduations, a
// pointer and a bright star. Run once after changing the drawing: make_icon <folder>.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>

// Every length is a fraction of size so the drawing scales, and pens are held to at least one
// pixel: at 16 the rim pen s/32 is 0.5 and is raised to 1.
static QImage Draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QPointF c(s / 2, s / 2);

    // Night-sky disc.
    QRadialGradient sky(c, s / 2);
    sky.setColorAt(0, QColor(38, 56, 110));
    sky.setColorAt(1, QColor(12, 18, 44));
    p.setBrush(sky);
    p.setPen(QPen(QColor(200, 170, 90), std::max(1.0, s / 32)));
    // The radius s/2 - s/32 keeps the rim stroke inside the image: at 256 the radius is 120 and
    // the 8-pixel pen reaches 124, within the 128 half-width.
    p.drawEllipse(c, s / 2 - s / 32, s / 2 - s / 32);

    // Graduations of the setting circle.
    const int ticks = size >= 48 ? 36 : 12;
    for (int i = 0; i < ticks; ++i) {
        const double a = 2 * M_PI * i / ticks;
        // Every (ticks/4)-th tick is major: i = 0, 9, 18, 27 at 36 ticks and 0, 3, 6, 9 at 12, the
        // four quarter points.
        const bool major = i % (ticks / 4) == 0;
        // Ticks end s/12 inside the edge; major ticks are twice as long (s/8 against s/16).
        const double r1 = s / 2 - s / 12, r0 = r1 - (major ? s / 8 : s / 16);
        p.setPen(QPen(QColor(230, 210, 150), std::max(1.0, s / (major ? 40 : 80))));
        p.drawLine(c + QPointF(r0 * std::cos(a), r0 * std::sin(a)), c + QPointF(r1 * std::cos(a), r1 * std::sin(a)));
    }

    // Pointer towards the star.
    const double pointer = -M_PI / 4;
    p.setPen(QPen(QColor(255, 120, 80), std::max(1.0, s / 24), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF((s / 2.6) * std::cos(pointer), (s / 2.6) * std::sin(pointer)));
    p.setBrush(QColor(255, 120, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, s / 14, s / 14);

    // Four-pointed star.
    const QPointF star = c + QPointF(-s / 5, -s / 6);
    // r is the length of each point and w the offset of the inner corners; a small w makes the
    // points thin.
    const double r = s / 7, w = s / 28;
    QPainterPath path;
    // The eight vertices alternate tip and inner corner, starting at the top and going clockwise.
    path.moveTo(star + QPointF(0, -r));
    path.lineTo(star + QPointF(w, -w));
    path.lineTo(star + QPointF(r, 0));
    path.lineTo(star + QPointF(w, w));
    path.lineTo(star + QPointF(0, r));
    path.lineTo(star + QPointF(-w, w));
    path.lineTo(star + QPointF(-r, 0));
    path.lineTo(star + QPointF(-w, -w));
    path.closeSubpath();
    p.setBrush(QColor(255, 250, 220));
    p.drawPath(path);
    return image;
}

// Writes one PNG per size into the folder named by the first argument, or the current folder, and
// stops with exit code 1 at the first file that cannot be written.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    for (int size : {16, 32, 48, 128, 256}) {
        const QString file = QStringLiteral("%1/duzazidedovu-%2.png").arg(folder).arg(size);
        if (!Draw(size).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
