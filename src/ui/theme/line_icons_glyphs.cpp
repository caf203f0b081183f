#include "ui/theme/line_icons_glyphs.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quenvar {

namespace {

// ---- The glyphs
//
// A glyph is a program of words on the 24-unit square, one painter call a word, in order. A word
// is followed by its numbers; x y pairs are points, and x y w h a rectangle.
//
//   L x1 y1 x2 y2          a line
//   P x y x y ...          a polyline;  G x y x y ...  a closed polygon
//   E cx cy rx ry          an ellipse round a centre;  O x y w h  an ellipse in a rectangle
//   R x y w h              a rectangle;  Q x y w h r  one with corners of radius r
//   A x y w h start span   an arc of the ellipse in the rectangle, in degrees;  C ...  its chord
//   D x y                  a point (a dot as wide as the pen)
//   text size letters      the letters in bold of that pixel size, centred, in the glyph's colour
//
// A path is built and then drawn with S (stroked, and filled as the ink says) or filled in the
// glyph's colour with F:
//   m x y | l x y | c x1 y1 x2 y2 x y      move, line, cubic curve
//   a x y w h start sweep | z              an arc to the ellipse in the rectangle | close
//   r x y w h r | e cx cy rx ry            add a rounded rectangle | an ellipse
//   cut cx cy rx ry | simplify             cut an ellipse out | merge the overlapping parts
//
// The ink: `stroke` the outline pen, and the fill of a solid glyph; `hollow` outline only; `fill`
// filled in the colour (dots and small marks); `inner w` lines of width w drawn in the colour on
// an outlined glyph and cut out of a solid one; `hole` a hole in a solid glyph (an outline on an
// outlined one). The outline's width is 1.8. A word marked `o:` is drawn only on an outlined glyph,
// one marked `s:` only on a solid one.
//
// The painter's coordinates: save | restore | translate dx dy | scale sx sy | rotate degrees;
// `repeat n` ... `end` draws the words between them n times; `rays n cx cy r1 r2` draws n lines
// evenly round a centre, from r1 to r2 away from it, the first along the x axis. `@name` draws a
// part shared by several glyphs.

// The parts that several glyphs share (their names start with @), then the glyphs in the order of
// LineGlyph. An entry is a line "name: words", continued on the lines below it that start with a
// space; a line that starts with # is a comment.
constexpr std::string_view kTable = R"(
# A head and shoulders left of the middle, room for a mark at the end side.
@smallPerson:   E 9 8 3.5 3.5 A 2.5 14 13 12 0 180
# A padlock's body and keyhole (cut out of a solid body), below its shackle.
@lockBody:      Q 5 10 14 11 2 s:inner 2.8 s:D 12 15.5 o:fill o:E 12 15.5 1.4 1.4 stroke
@shield:        m 12 2.5 l 20 5.5 l 20 11 c 20 16 16.5 20 12 21.5 c 7.5 20 4 16 4 11 l 4 5.5 z S
@cloud:         m 7 19 c 3 19 2 14 5.5 12.5 c 6 7 13 5 16 9.5 c 21 9.5 23 15 19 18 l 18 19 z S
@eye:           m 2 12 c 5 6 19 6 22 12 c 19 18 5 18 2 12 S E 12 12 3 3
# The door frame at the end side.
@door:          P 14 4 20 4 20 20 14 20
@bin:           L 4 6 20 6 P 9 6 9.5 3.5 14.5 3.5 15 6 P 6 6 7 21 17 21 18 6
# The awning, the shop below it and its door.
@storefront:    P 3 9 4.5 4 19.5 4 21 9 L 3 9 21 9 P 4.5 9 4.5 20 19.5 20 19.5 9 R 9.5 14 5 6

# people and access
person:         E 12 8 4 4 A 4 14 16 12 0 180
personAdd:      @smallPerson L 19 7 19 13 L 16 10 22 10
personSearch:   @smallPerson E 18 14 3 3 L 20.2 16.2 22.5 18.5
personRemove:   @smallPerson L 16 10 22 10
# Shoulders open at the foot when outlined, closed to be filled.
group:          O 5 4 6 6 O 14 5 5 5 s:C 2 12 12 14 0 180 s:C 13 13 9 12 0 180 o:A 2 12 12 14 0 180
                o:A 13 13 9 12 0 180
# A card with a face at one side and two lines of text at the other.
badge:          Q 2.5 5 19 14 2 O 6 8.5 4 4 A 5 13 6 5 0 180 L 13.5 10 18.5 10 L 13.5 14 17 14
lock:           m 8 10 l 8 7 a 8 3 8 8 180 -180 l 16 10 S @lockBody
# The shackle raised, free of the body on the end side.
lockOpen:       m 8 10 l 8 5 a 8 1 8 8 180 -180 l 16 6 S @lockBody
phoneLock:      Q 6 2 12 20 2 L 10.5 19 13.5 19 R 9.5 10.5 5 4 A 10.2 7.5 3.6 6 0 180
fingerprint:    A 5 4 14 16 0 180 A 8 7 8 10 0 180 L 5 12 5 17 L 19 12 19 19 L 8 12 8 20
                L 16 12 16 19 L 12 11 12 20
password:       text 12 ***
shield:         @shield
verifiedShield: @shield P 8.5 12 11 14.5 15.5 9.5
eye:            @eye
eyeOff:         @eye L 4 4 20 20
login:          @door L 3 12 15 12 P 11 8 15 12 11 16
logout:         @door L 16 12 4 12 P 8 8 4 12 8 16

# actions
add:            L 12 5 12 19 L 5 12 19 12
addCircle:      E 12 12 9 9 L 8 12 16 12 L 12 8 12 16
removeCircle:   E 12 12 9 9 L 8 12 16 12
edit:           m 4 20 l 5 15.5 l 15.5 5 l 19 8.5 l 8.5 19 z S L 13 7.5 16.5 11
editNote:       L 3.5 6 14 6 L 3.5 10.5 12 10.5 L 3.5 15 8 15
                G 11 20.5 11.5 17.5 18.5 10.5 21 13 14 20
deleteBin:      @bin L 10 10 10 17 L 14 10 14 17
deleteForever:  @bin L 9.5 11 14.5 16 L 14.5 11 9.5 16
search:         E 10 10 6 6 L 14.5 14.5 20.5 20.5
share:          E 18 5.5 2.5 2.5 E 6 12 2.5 2.5 E 18 18.5 2.5 2.5 L 8.2 10.8 15.8 6.7
                L 8.2 13.2 15.8 17.3
print:          R 7 3.5 10 5 Q 3.5 8.5 17 8.5 1.5 R 7 14 10 6.5
link:           Q 2.5 8.5 10 7 3.5 Q 11.5 8.5 10 7 3.5
upload:         P 4 15 4 20 20 20 20 15 L 12 15 12 4 P 7.5 8.5 12 4 16.5 8.5
unarchive:      R 3.5 4 17 4.5 P 5 8.5 5 20 19 20 19 8.5 L 12 18 12 11.5 P 9.5 14 12 11.5 14.5 14
undo:           m 5 10 l 14 10 c 21 10 21 20 14 20 l 9 20 S P 9 6 5 10 9 14
swap:           L 4 8 20 8 P 16.5 4.5 20 8 16.5 11.5 L 20 16 4 16 P 7.5 12.5 4 16 7.5 19.5
compare:        L 3.5 8 13 8 P 10 5 13 8 10 11 L 20.5 16 11 16 P 14 13 11 16 14 19 L 16.5 5 16.5 11
                L 7.5 13 7.5 19
tune:           L 3.5 6 20.5 6 L 3.5 12 20.5 12 L 3.5 18 20.5 18 fill E 15 6 2 2 E 8 12 2 2
                E 13 18 2 2

# finding one's way
chevronForward: P 9 6 15 12 9 18
chevronBack:    P 15 6 9 12 15 18
arrowBack:      L 19 12 5 12 P 11 6 5 12 11 18
expandMore:     P 7 10 12 15 17 10

# the business and its money
storefront:     @storefront
addBusiness:    save translate 0 1 scale 0.8 0.8 @storefront restore L 19 14.5 19 21.5
                L 15.5 18 22.5 18
pointOfSale:    Q 4 3.5 16 6 1 Q 3 12 18 8.5 1.5 L 7 16 17 16 L 12 9.5 12 12
receipt:        G 5 2.5 19 2.5 19 21.5 16.5 20 14 21.5 12 20 10 21.5 7.5 20 5 21.5 s:inner 1.6
                o:inner 1.8 L 8.5 8 15.5 8 L 8.5 12 15.5 12 L 8.5 16 12.5 16
cart:           P 2.5 4 5.5 4 8 15.5 18.5 15.5 20.5 7.5 6.5 7.5 E 9 19.5 1.5 1.5
                E 17.5 19.5 1.5 1.5
payments:       Q 2.5 5.5 15 10 1.5 E 10 10.5 2.5 2.5 P 6.5 19 21.5 19 21.5 9.5
outbox:         P 3.5 12 3.5 20.5 20.5 20.5 20.5 12
                P 3.5 15.5 8.5 15.5 9.5 17.5 14.5 17.5 15.5 15.5 20.5 15.5 L 12 13 12 3
                P 8.5 6.5 12 3 15.5 6.5
wallet:         Q 3 6 18 14 2 P 5 6 16 3 17 6 Q 14.5 10.5 6.5 5 1
savings:        E 11.5 13 8 6.5 L 9 5.5 14 5.5 L 8 19 8 21.5 L 15 19 15 21.5
arrowSouthWest: L 18 6 6 18 P 6 10 6 18 14 18
arrowNorthEast: L 6 18 18 6 P 10 6 18 6 18 14
flag:           L 5 21.5 5 3 G 5 3.5 19 3.5 16 8 19 12.5 5 12.5
article:        Q 4 3.5 16 17 2 L 8 8.5 16 8.5 L 8 12 16 12 L 8 15.5 13 15.5
accountTree:    R 3 4 6 5 R 15 4 6 5 R 15 15 6 5 L 9 6.5 15 6.5 L 12 6.5 12 17.5 L 12 17.5 15 17.5
balance:        L 12 3 12 20 L 5 7 19 7 L 8 20 16 20 A 2 9 7 6 180 180 A 15 9 7 6 180 180
category:       E 7.5 7.5 3.5 3.5 R 13 4 7 7 R 4 13 7 7 E 16.5 16.5 3.5 3.5
inventory:      R 4 4 16 5 R 5 9 14 11 L 10 13 14 13
shipping:       R 2 6 12 10 G 14 9 19 9 22 13 22 16 14 16 fill O 4.5 15.5 4 4 O 15.5 15.5 4 4
dashboard:      Q 3 3 8 10 1.5 Q 13 3 8 6 1.5 Q 3 15 8 6 1.5 Q 13 11 8 10 1.5
barChart:       R 4 12 4 9 R 10 4 4 17 R 16 9 4 12
# Eight teeth round the wheel, and the hole in its middle.
settings:       save translate 12 12 repeat 8 R -1.5 -10.5 3 4 rotate 45 end restore O 5 5 14 14
                hole O 9.5 9.5 5 5

# things and places
calendar:       Q 3.5 5 17 15.5 2 L 3.5 9.5 20.5 9.5 L 8 3 8 6.5 L 16 3 16 6.5
history:        E 12 12 8 8 P 12 7 12 12 15.5 14
server:         Q 3 3.5 18 7 1.5 Q 3 13.5 18 7 1.5 L 11 7 18 7 L 11 17 18 17 fill E 7 7 0.9 0.9
                E 7 17 0.9 0.9
cloudOff:       hollow @cloud L 3 3 21 21
cloudDone:      hollow @cloud P 9 13.5 11.5 16 16 11.5
# The outline, the central meridian as an ellipse and two parallels.
globe:          O 3 3 18 18 O 8 3 8 18 L 3.5 9 20.5 9 L 3.5 15 20.5 15
computer:       Q 3 5 18 11 1.5 L 2 19.5 22 19.5
smartphone:     Q 7 2.5 10 19 2 L 11 18.5 13 18.5
devices:        Q 2 5 14 10 1.5 L 2 18 13 18 Q 16 9 6 10 1.5
# Two pages meeting at the spine, their top edges curving up to the outer corners.
openBook:       m 12 7 c 9.5 5 5.5 4.6 2.5 5.5 l 2.5 18.5 c 5.5 17.6 9.5 18 12 20 S
                m 12 7 c 14.5 5 18.5 4.6 21.5 5.5 l 21.5 18.5 c 18.5 17.6 14.5 18 12 20 S
                L 12 7 12 20
bolt:           G 13.5 2 5 13.5 11.5 13.5 10.5 22 19 10.5 12.5 10.5
school:         G 2 9 12 4 22 9 12 14 A 6 8 12 12 180 180
info:           E 12 12 9 9 L 12 11 12 16.5 D 12 7.5
error:          E 12 12 9 9 L 12 7 12 12.5 D 12 16.5
theme:          E 12 12 8 8 m 12 4 a 4 4 16 16 90 180 z F
textSize:       text 13 Aa
digits:         text 12 12
# A parcel seen from the front corner: top face, two sides, the tape across the top.
box:            G 12 3 21 7.5 12 12 3 7.5 P 3 7.5 3 16.5 12 21 21 16.5 21 7.5 L 12 12 12 21
                L 7.5 5.25 16.5 9.75
# Two forearms meeting in the middle, the clasped hands as a rounded knot over them.
handshake:      P 2 9 6 8 9.5 10 P 22 9 18 8 14.5 10 P 2 15 5 15 9.5 18.5 P 22 15 19 15 17 16.5
                Q 8 9 9 6.5 3 L 10.5 15.5 12.5 18 L 13 15.5 15 17.5
# Nose up: the body, the wings and the tail fins.
aeroplane:      m 12 2.5 c 13.2 2.5 13.2 4 13.2 5 l 13.2 9.5 l 21 14 l 21 15.5 l 13.2 13 l 13.2 18
                l 15.5 19.8 l 15.5 21 l 12 20 l 8.5 21 l 8.5 19.8 l 10.8 18 l 10.8 13 l 3 15.5
                l 3 14 l 10.8 9.5 l 10.8 5 c 10.8 4 10.8 2.5 12 2.5 S
briefcase:      Q 3 7.5 18 12.5 2 P 9 7.5 9 4.5 15 4.5 15 7.5 L 3 13 21 13 L 12 12 12 14.5
# The scanner's corners and the bars between them.
barcode:        P 3 7 3 4 6 4 P 18 4 21 4 21 7 P 3 17 3 20 6 20 P 18 20 21 20 21 17 L 7 8 7 16
                L 9.5 8 9.5 16 L 11 8 11 16 L 13.5 8 13.5 16 L 16 8 16 16 L 17 8 17 16
listAdd:        L 3 6 15 6 L 3 11 15 11 L 3 16 10 16 L 17 13 17 21 L 13 17 21 17
download:       P 4 15 4 20 20 20 20 15 L 12 4 12 15 P 7.5 10.5 12 15 16.5 10.5
folderOpen:     P 3 19 3 5 9 5 11 7.5 18 7.5 18 10.5 G 3 19 6.5 10.5 21.5 10.5 18 19
save:           G 4 4 17 4 20 7 20 20 4 20 inner 1.8 R 8 4 7 5 R 7.5 13 9 7
chat:           r 3 4 18 13 3 m 7 17 l 6 21 l 11 17 simplify S inner 1.8 L 7.5 9 16.5 9
                L 7.5 12.5 13.5 12.5
warning:        G 12 3 21.5 20 2.5 20 inner 1.8 L 12 9 12 14 D 12 17
check:          P 4.5 12.5 9.5 17.5 19.5 6.5
close:          L 6 6 18 18 L 18 6 6 18
moreVert:       fill E 12 5.5 1.2 1.2 E 12 12 1.2 1.2 E 12 18.5 1.2 1.2
lightMode:      E 12 12 4 4 rays 8 12 12 7 9.5
darkMode:       e 12 12 8.5 8.5 cut 17 8 7 7 S
)";

// ---- Reading a program

enum class Op {
  line,
  polyline,
  polygon,
  ellipseAt,
  ellipseIn,
  rect,
  roundedRect,
  arc,
  chord,
  point,
  text,
  drawPath,
  fillPath,
  moveTo,
  lineTo,
  cubicTo,
  arcTo,
  close,
  addRoundedRect,
  addEllipse,
  cutEllipse,
  simplify,
  stroke,
  hollow,
  fill,
  inner,
  hole,
  save,
  restore,
  translate,
  scale,
  rotate,
  repeat,
  end,
  rays,
};

constexpr int kPoints = -1;  // an even count of numbers, two points at least

struct Word {
  std::string_view name;
  Op op;
  int numbers;
};

constexpr Word kWords[] = {
    {"L", Op::line, 4},           {"P", Op::polyline, kPoints},
    {"G", Op::polygon, kPoints},  {"E", Op::ellipseAt, 4},
    {"O", Op::ellipseIn, 4},      {"R", Op::rect, 4},
    {"Q", Op::roundedRect, 5},    {"A", Op::arc, 6},
    {"C", Op::chord, 6},          {"D", Op::point, 2},
    {"text", Op::text, 1},        {"S", Op::drawPath, 0},
    {"F", Op::fillPath, 0},       {"m", Op::moveTo, 2},
    {"l", Op::lineTo, 2},         {"c", Op::cubicTo, 6},
    {"a", Op::arcTo, 6},          {"z", Op::close, 0},
    {"r", Op::addRoundedRect, 5}, {"e", Op::addEllipse, 4},
    {"cut", Op::cutEllipse, 4},   {"simplify", Op::simplify, 0},
    {"stroke", Op::stroke, 0},    {"hollow", Op::hollow, 0},
    {"fill", Op::fill, 0},        {"inner", Op::inner, 1},
    {"hole", Op::hole, 0},        {"save", Op::save, 0},
    {"restore", Op::restore, 0},  {"translate", Op::translate, 2},
    {"scale", Op::scale, 2},      {"rotate", Op::rotate, 1},
    {"repeat", Op::repeat, 1},    {"end", Op::end, 0},
    {"rays", Op::rays, 5},
};

constexpr const Word* findWord(std::string_view name) {
  for (const Word& word : kWords) {
    if (word.name == name) return &word;
  }
  return nullptr;
}

// A decimal read as the compiler reads the same literal: with at most 15 digits the digits and
// the power of ten are exact, and the one division rounds to the nearest double.
constexpr std::optional<double> readNumber(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9' || ++count > 15) return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (point) ++decimals;
  }
  if (count == 0) return std::nullopt;
  double power = 1;
  for (int i = 0; i < decimals; ++i) power *= 10;
  const double value = static_cast<double>(digits) / power;
  return negative ? -value : value;
}

// The words of a program, separated by spaces.
class Words {
 public:
  constexpr explicit Words(std::string_view text) : text_(text) {}

  constexpr bool atEnd() {
    skipSpaces();
    return position_ == text_.size();
  }
  constexpr bool atNumber() {
    skipSpaces();
    if (position_ == text_.size()) return false;
    const char c = text_[position_];
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  constexpr std::string_view next() {
    skipSpaces();
    const std::size_t start = position_;
    while (position_ < text_.size() && !isSpace(text_[position_])) ++position_;
    return text_.substr(start, position_ - start);
  }
  constexpr std::size_t position() const { return position_; }
  constexpr void moveTo(std::size_t position) { position_ = position; }

 private:
  static constexpr bool isSpace(char c) { return c == ' ' || c == '\n'; }
  constexpr void skipSpaces() {
    while (position_ < text_.size() && isSpace(text_[position_])) ++position_;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

// An entry of the table: its name and its program. A line that is neither an entry, nor a comment,
// nor empty, is read as an entry without a name.
struct Entry {
  std::string_view name;
  std::string_view program;
};

// The entries of the table, one after the other.
class Entries {
 public:
  constexpr explicit Entries(std::string_view table) : table_(table) {}

  constexpr std::optional<Entry> next() {
    while (position_ < table_.size()) {
      const std::size_t start = position_;
      const std::string_view line = takeLine();
      if (line.empty() || line.starts_with('#')) continue;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || line.starts_with(' ')) return Entry{{}, line};
      std::size_t end = start + line.size();
      while (position_ < table_.size() && table_[position_] == ' ') {
        const std::size_t more = position_;
        end = more + takeLine().size();
      }
      return Entry{line.substr(0, colon),
                   table_.substr(start + colon + 1, end - start - colon - 1)};
    }
    return std::nullopt;
  }

 private:
  constexpr std::string_view takeLine() {
    const std::size_t end = std::min(table_.find('\n', position_), table_.size());
    const std::string_view line = table_.substr(position_, end - position_);
    position_ = std::min(end + 1, table_.size());
    return line;
  }

  std::string_view table_;
  std::size_t position_ = 0;
};

constexpr bool isPart(const Entry& entry) { return entry.name.starts_with('@'); }

constexpr int countEntries(bool parts) {
  Entries entries(kTable);
  int count = 0;
  while (const auto entry = entries.next()) count += isPart(*entry) == parts ? 1 : 0;
  return count;
}

template <int count>
constexpr std::array<Entry, count> collectEntries(bool parts) {
  std::array<Entry, count> found{};
  Entries entries(kTable);
  int index = 0;
  while (const auto entry = entries.next()) {
    if (isPart(*entry) == parts && index < count) found[index++] = *entry;
  }
  return found;
}

static_assert(countEntries(false) == kLineGlyphCount, "one entry a glyph");

constexpr auto kParts = collectEntries<countEntries(true)>(true);
constexpr auto kGlyphs = collectEntries<kLineGlyphCount>(false);

constexpr const Entry* findPart(std::string_view name) {
  for (const Entry& part : kParts) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

// Which fill a word marked o: or s: is drawn for; the mark is taken off the word.
enum class Only { any, outline, solid };

constexpr Only takeMark(std::string_view& word) {
  if (word.starts_with("o:")) {
    word.remove_prefix(2);
    return Only::outline;
  }
  if (word.starts_with("s:")) {
    word.remove_prefix(2);
    return Only::solid;
  }
  return Only::any;
}

// Whether a program reads: known words, each with its count of numbers, shared parts that exist
// (and share no further parts), a repeat closed by an end and not nested.
constexpr bool reads(std::string_view program, bool inPart = false) {
  Words words(program);
  bool repeating = false;
  while (!words.atEnd()) {
    std::string_view name = words.next();
    const Only only = takeMark(name);
    if (name.starts_with('@')) {
      const Entry* part = findPart(name);
      if (part == nullptr || inPart || only != Only::any || !reads(part->program, true)) {
        return false;
      }
      continue;
    }
    const Word* word = findWord(name);
    if (word == nullptr) return false;
    int numbers = 0;
    while (words.atNumber() && !(word->op == Op::text && numbers == 1)) {
      if (!readNumber(words.next())) return false;
      ++numbers;
    }
    if (word->op == Op::text && (numbers != 1 || words.next().empty())) return false;
    if (word->numbers == kPoints ? numbers < 4 || numbers % 2 != 0 : numbers != word->numbers) {
      return false;
    }
    if (word->op == Op::repeat || word->op == Op::end) {
      if (only != Only::any || (word->op == Op::repeat ? repeating : !repeating)) return false;
      repeating = word->op == Op::repeat;
    }
  }
  return !repeating;
}

constexpr bool everyEntryReads() {
  Entries entries(kTable);
  while (const auto entry = entries.next()) {
    if (entry->name.empty() || entry->name.find(' ') != std::string_view::npos) return false;
    if (!reads(entry->program, isPart(*entry))) return false;
  }
  return true;
}

static_assert(everyEntryReads(), "every entry of the table names itself and reads");

// ---- Drawing

constexpr double kStroke = 1.8;

// The pen and brush of one glyph being drawn. A solid glyph fills its closed shapes and cuts its
// inner lines out of them (it is drawn on a transparent layer of its own).
class Ink {
 public:
  Ink(QPainter& p, const QColor& color, bool solid) : p_(p), color_(color), solid_(solid) {
    stroke();
  }

  // The outline pen, and the fill of a solid glyph.
  void stroke() {
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p_.setPen(QPen(color_, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.setBrush(solid_ ? QBrush(color_) : QBrush(Qt::NoBrush));
  }
  // Outline only, whatever the fill.
  void hollow() {
    stroke();
    p_.setBrush(Qt::NoBrush);
  }
  // Dots and small marks: filled in the glyph's colour.
  void fill() {
    stroke();
    p_.setBrush(color_);
  }
  // Inner lines of `width`: drawn in the colour on an outline, cut out of a solid shape.
  void inner(double width) {
    p_.setBrush(Qt::NoBrush);
    if (solid_) {
      p_.setCompositionMode(QPainter::CompositionMode_Clear);
      p_.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
      p_.setPen(QPen(color_, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
  }
  // A hole of a solid glyph (an outline on an outlined one).
  void hole() {
    inner(kStroke);
    if (solid_) p_.setBrush(Qt::black);
  }

 private:
  QPainter& p_;
  QColor color_;
  bool solid_;
};

// Runs glyph programs on a painter: each word makes its painter call with its numbers.
class GlyphPainter {
 public:
  GlyphPainter(QPainter& p, const QColor& color, bool solid)
      : p_(p), color_(color), solid_(solid), ink_(p, color, solid) {}

  void run(std::string_view program) {
    Words words(program);
    std::size_t repeatFrom = 0;
    int repeatsLeft = 0;
    while (!words.atEnd()) {
      std::string_view name = words.next();
      const Only only = takeMark(name);
      if (name.starts_with('@')) {
        run(findPart(name)->program);
        continue;
      }
      const Op op = findWord(name)->op;
      numbers_.clear();
      while (words.atNumber() && !(op == Op::text && numbers_.size() == 1)) {
        numbers_.append(*readNumber(words.next()));
      }
      if (op == Op::text) label_ = words.next();
      if (op == Op::repeat) {
        repeatsLeft = static_cast<int>(numbers_[0]);
        repeatFrom = words.position();
      } else if (op == Op::end) {
        if (--repeatsLeft > 0) words.moveTo(repeatFrom);
      } else if (only == Only::any || (only == Only::solid) == solid_) {
        draw(op);
      }
    }
  }

 private:
  double n(int i) const { return numbers_[i]; }
  QPointF point(int i) const { return QPointF(n(i), n(i + 1)); }
  QRectF rect() const { return QRectF(n(0), n(1), n(2), n(3)); }
  QPolygonF points() const {
    QPolygonF polygon;
    for (int i = 0; i + 1 < numbers_.size(); i += 2) polygon.append(point(i));
    return polygon;
  }
  static int sixteenths(double degrees) { return static_cast<int>(degrees * 16); }

  void draw(Op op) {
    switch (op) {
      case Op::line:
        p_.drawLine(point(0), point(2));
        break;
      case Op::polyline:
        p_.drawPolyline(points());
        break;
      case Op::polygon:
        p_.drawPolygon(points());
        break;
      case Op::ellipseAt:
        p_.drawEllipse(point(0), n(2), n(3));
        break;
      case Op::ellipseIn:
        p_.drawEllipse(rect());
        break;
      case Op::rect:
        p_.drawRect(rect());
        break;
      case Op::roundedRect:
        p_.drawRoundedRect(rect(), n(4), n(4));
        break;
      case Op::arc:
        p_.drawArc(rect(), sixteenths(n(4)), sixteenths(n(5)));
        break;
      case Op::chord:
        p_.drawChord(rect(), sixteenths(n(4)), sixteenths(n(5)));
        break;
      case Op::point:
        p_.drawPoint(point(0));
        break;
      case Op::text: {
        p_.setPen(color_);
        QFont font = p_.font();
        font.setPixelSize(static_cast<int>(n(0)));
        font.setBold(true);
        p_.setFont(font);
        p_.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter,
                    QString::fromLatin1(label_.data(), static_cast<qsizetype>(label_.size())));
        break;
      }
      case Op::drawPath:
        p_.drawPath(path_);
        path_ = QPainterPath();
        break;
      case Op::fillPath:
        p_.fillPath(path_, color_);
        path_ = QPainterPath();
        break;
      case Op::moveTo:
        path_.moveTo(point(0));
        break;
      case Op::lineTo:
        path_.lineTo(point(0));
        break;
      case Op::cubicTo:
        path_.cubicTo(point(0), point(2), point(4));
        break;
      case Op::arcTo:
        path_.arcTo(rect(), n(4), n(5));
        break;
      case Op::close:
        path_.closeSubpath();
        break;
      case Op::addRoundedRect:
        path_.addRoundedRect(rect(), n(4), n(4));
        break;
      case Op::addEllipse:
        path_.addEllipse(point(0), n(2), n(3));
        break;
      case Op::cutEllipse: {
        QPainterPath cut;
        cut.addEllipse(point(0), n(2), n(3));
        path_ = path_.subtracted(cut);
        break;
      }
      case Op::simplify:
        path_ = path_.simplified();
        break;
      case Op::stroke:
        ink_.stroke();
        break;
      case Op::hollow:
        ink_.hollow();
        break;
      case Op::fill:
        ink_.fill();
        break;
      case Op::inner:
        ink_.inner(n(0));
        break;
      case Op::hole:
        ink_.hole();
        break;
      case Op::save:
        p_.save();
        break;
      case Op::restore:
        p_.restore();
        break;
      case Op::translate:
        p_.translate(n(0), n(1));
        break;
      case Op::scale:
        p_.scale(n(0), n(1));
        break;
      case Op::rotate:
        p_.rotate(n(0));
        break;
      case Op::rays: {
        const int count = static_cast<int>(n(0));
        const QPointF centre = point(1);
        for (int i = 0; i < count; ++i) {
          const double angle = i * 3.14159265358979 / (count / 2.0);
          p_.drawLine(
              QPointF(centre.x() + n(3) * std::cos(angle), centre.y() + n(3) * std::sin(angle)),
              QPointF(centre.x() + n(4) * std::cos(angle), centre.y() + n(4) * std::sin(angle)));
        }
        break;
      }
      case Op::repeat:
      case Op::end:
        break;
    }
  }

  QPainter& p_;
  QColor color_;
  bool solid_;
  Ink ink_;
  QPainterPath path_;
  QVarLengthArray<double, 24> numbers_;
  std::string_view label_;
};

}  // namespace

void drawLineGlyph(QPainter& painter, LineGlyph glyph, const QColor& color, bool solid) {
  GlyphPainter(painter, color, solid).run(kGlyphs[static_cast<std::size_t>(glyph)].program);
}

}  // namespace quenvar
