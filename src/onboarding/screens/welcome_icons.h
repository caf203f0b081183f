// The drawn icons of the first-start screens, in one colour and outlined: the open book, the
// lightning bolt and the shield with a tick of the introduction pages, the badge of the owner
// name, the server rack of "Connect to a server" and the globe of the language menu.
#pragma once

#include <QColor>
#include <QIcon>

class QPainter;

namespace quenvar {

enum class WelcomeGlyph { openBook, bolt, verifiedShield, badge, serverRack, globe };

// Draws the glyph into the square (0, 0, size, size) of the painter's current coordinates.
void paintWelcomeGlyph(QPainter& painter, WelcomeGlyph glyph, const QColor& color, double size);
// The glyph as an icon of `size` logical pixels (drawn at twice the resolution).
QIcon welcomeIcon(WelcomeGlyph glyph, const QColor& color, int size = 20);

}  // namespace quenvar
