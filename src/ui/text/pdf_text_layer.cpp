#include "ui/text/pdf_text_layer.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quenvar {

namespace {

// Outlines are compared at this many pixels to the em. Qt stores a subset's outlines on a grid of
// 2048 to the em, so a glyph and its copy in the file stand up to a quarter of a unit apart here.
constexpr qreal kEm = 1000;
constexpr qreal kTolerance = 1.5;  // for advances
constexpr qreal kNear = 40;        // for points on an outline

bool isBidiControl(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Whether `c` is part of a word: the characters whose shaping depends on their neighbours.
bool inWord(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Other_Format:
      return !isBidiControl(c);
    default:
      return false;
  }
}

qsizetype codePointLength(const QString& text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// ---- what each glyph stands for ---------------------------------------------------------------

struct Candidate {
  quint32 glyph;
  QPainterPath outline;
  qreal advance;
  QString text;
};

struct Face {
  QString key;
  QRawFont font;  // at kEm pixels
  std::unordered_map<quint32, QHash<QString, int>> texts;
  std::map<int, std::vector<Candidate>> byElements;  // the candidates by their outline's size
};

// A font file's face: the weights drawn from one file (a regular file asked for at 500, say) are
// one font of the PDF.
QString faceKey(const QRawFont& font) {
  return font.familyName() + QLatin1Char('\n') + font.styleName();
}

struct Placed {
  Face* face;
  quint32 glyph;
  qreal x;
  bool operator==(const Placed&) const = default;
};

struct Cluster {
  std::vector<Placed> glyphs;
  QString text;
  bool rightToLeft = false;
};

class Learned {
 public:
  // Shapes `word` as the painter does and counts the characters of each glyph's cluster.
  void shape(const QFont& font, const QString& word, Qt::LayoutDirection direction) {
    QTextLayout layout(word, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1.0e6);
    layout.endLayout();
    if (!line.isValid()) return;

    // Each character's glyphs; neighbours with the same glyphs in the same places form one
    // cluster (a ligature's characters, a letter and its marks).
    Cluster cluster;
    for (qsizetype i = 0; i < word.size();) {
      const qsizetype n = codePointLength(word, i);
      Cluster own;
      for (const QGlyphRun& run : layout.glyphRuns(int(i), int(n))) {
        Face& face = faceOf(run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype g = 0; g < indexes.size(); ++g) {
          own.glyphs.push_back({&face, indexes[g], positions.value(g).x()});
        }
        own.rightToLeft = run.isRightToLeft();
      }
      if (own.glyphs.empty()) {
        // A character without a glyph of its own belongs to the cluster before it.
        if (!cluster.glyphs.empty()) cluster.text += word.mid(i, n);
      } else if (own.glyphs == cluster.glyphs) {
        cluster.text += word.mid(i, n);
      } else {
        record(cluster);
        cluster = std::move(own);
        cluster.text = word.mid(i, n);
      }
      i += n;
    }
    record(cluster);
  }

  std::deque<Face>& faces() { return faces_; }

 private:
  Face& faceOf(const QRawFont& font) {
    const QString key = faceKey(font);
    for (Face& face : faces_) {
      if (face.key == key) return face;
    }
    Face face;
    face.key = key;
    face.font = font;
    face.font.setPixelSize(kEm);
    faces_.push_back(std::move(face));
    return faces_.back();
  }

  // A cluster of one glyph stands for all its characters. In a cluster of several glyphs (a
  // letter and its marks, marks drawn as one) a character goes to its own glyph where the cluster
  // has it; of the others, letters go to the glyphs that advance, marks to those that do not,
  // one each in order, the last of a kind taking what is left.
  static void record(const Cluster& cluster) {
    const auto& glyphs = cluster.glyphs;
    const QString& text = cluster.text;
    if (glyphs.empty() || text.isEmpty()) return;
    std::vector<QString> parts(glyphs.size());
    if (glyphs.size() == 1) {
      parts[0] = text;
    } else {
      std::vector<std::size_t> spacing;
      std::vector<std::size_t> zeroWidth;
      for (std::size_t g = 0; g < glyphs.size(); ++g) {
        const qreal advance = glyphs[g].face->font
                                  .advancesForGlyphIndexes(QList<quint32>{glyphs[g].glyph})
                                  .value(0)
                                  .x();
        (advance > 0 ? spacing : zeroWidth).push_back(g);
      }
      if (spacing.empty()) spacing = zeroWidth;
      if (zeroWidth.empty()) zeroWidth = spacing;
      QString letters;
      QString marks;
      for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = codePointLength(text, i);
        const QString character = text.mid(i, n);
        i += n;
        bool placed = false;
        for (std::size_t g = 0; g < glyphs.size() && !placed; ++g) {
          const QList<quint32> own = glyphs[g].face->font.glyphIndexesForString(character);
          if (own.size() == 1 && own[0] == glyphs[g].glyph && parts[g].isEmpty()) {
            parts[g] = character;
            placed = true;
          }
        }
        if (placed) continue;
        const QChar::Category category =
            QChar::category(n == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                   : char32_t(character[0].unicode()));
        const bool mark = category == QChar::Mark_NonSpacing ||
                          category == QChar::Mark_SpacingCombining ||
                          category == QChar::Mark_Enclosing;
        (mark ? marks : letters) += character;
      }
      spread(letters, spacing, parts);
      spread(marks, zeroWidth, parts);
    }
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
      if (glyphs[g].glyph == 0 || parts[g].isEmpty()) continue;  // a character no font has
      // Readers spread a glyph's characters over it from left to right and read right-to-left
      // text from the right: the characters of a right-to-left glyph are kept in reverse.
      ++glyphs[g].face->texts[glyphs[g].glyph][cluster.rightToLeft ? reversed(parts[g]) : parts[g]];
    }
  }

  // Gives each of `glyphs` without characters one of `characters`, in order; the last such glyph
  // (else the last of `glyphs`) takes what is left.
  static void spread(const QString& characters, const std::vector<std::size_t>& glyphs,
                     std::vector<QString>& parts) {
    if (characters.isEmpty() || glyphs.empty()) return;
    std::vector<std::size_t> open;
    for (std::size_t g : glyphs) {
      if (parts[g].isEmpty()) open.push_back(g);
    }
    if (open.empty()) open.push_back(glyphs.back());
    std::size_t next = 0;
    for (qsizetype i = 0; i < characters.size();) {
      const qsizetype n = codePointLength(characters, i);
      parts[open[std::min(next++, open.size() - 1)]] += characters.mid(i, n);
      i += n;
    }
  }

  static QString reversed(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size();) {
      const qsizetype n = codePointLength(text, i);
      out.prepend(text.mid(i, n));
      i += n;
    }
    return out;
  }

  std::deque<Face> faces_;  // a deque: clusters point at its faces while it grows
};

// The text a glyph stands for: a character whose own glyph it is (a blank drawn for a joiner
// control stays a blank), else the text most of its words gave it; of two alike, the smaller.
QString chosenText(const QRawFont& font, quint32 glyph, const QHash<QString, int>& texts) {
  QString best;
  std::pair<bool, int> bestRank{false, 0};
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    const QList<quint32> own = font.glyphIndexesForString(it.key());
    const bool owner =
        own.size() == 1 && own[0] == glyph && codePointLength(it.key(), 0) == it.key().size();
    const std::pair<bool, int> rank{owner, it.value()};
    if (best.isNull() || rank > bestRank || (rank == bestRank && it.key() < best)) {
      best = it.key();
      bestRank = rank;
    }
  }
  return best;
}

void prepareCandidates(Face& face) {
  for (const auto& [glyph, texts] : face.texts) {
    Candidate candidate{glyph, face.font.pathForGlyph(glyph),
                        face.font.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x(),
                        chosenText(face.font, glyph, texts)};
    face.byElements[candidate.outline.elementCount()].push_back(std::move(candidate));
  }
}

// How far an outline of the file stands from candidate `b`: the largest distance between their
// points on the outline, when both have the same elements and advance (otherwise none). Qt writes
// the outlines of a subset again, on a grid of 2048 to the em and some of their curves anew, so a
// glyph's copy stands up to a few hundredths of an em from it; a glyph of the same shape with its
// dots elsewhere stands a tenth or more away.
std::optional<qreal> distance(const QPainterPath& a, qreal advanceA, const Candidate& b) {
  if (std::abs(advanceA - b.advance) > kTolerance) return std::nullopt;
  if (a.elementCount() != b.outline.elementCount()) return std::nullopt;
  qreal farthest = 0;
  for (int i = 0; i < a.elementCount(); ++i) {
    if (a.elementAt(i).type != b.outline.elementAt(i).type) return std::nullopt;
  }
  for (int i = 0; i < a.elementCount(); ++i) {
    // A curve is three elements (two control points and its end); its end is on the outline.
    if (a.elementAt(i).type == QPainterPath::CurveToElement) i += 2;
    if (i >= a.elementCount()) return std::nullopt;
    const QPainterPath::Element& x = a.elementAt(i);
    const QPainterPath::Element& y = b.outline.elementAt(i);
    farthest = std::max({farthest, std::abs(x.x - y.x), std::abs(x.y - y.y)});
  }
  return farthest;
}

// ---- reading the file -------------------------------------------------------------------------

class PdfReader {
 public:
  struct Entry {
    qsizetype offset;
    int generation;
    char type;
  };
  struct Section {
    int first;
    std::vector<Entry> entries;
  };

  explicit PdfReader(const QByteArray& pdf) : pdf_(pdf) { ok_ = readXref(); }

  bool ok() const { return ok_; }
  const std::map<int, qsizetype>& objects() const { return objects_; }
  const std::vector<Section>& sections() const { return sections_; }
  qsizetype xrefAt() const { return xrefAt_; }
  qsizetype trailerAt() const { return trailerAt_; }

  // The dictionary (or value) of object `n`, before its stream.
  QByteArray body(int n) const {
    const qsizetype start = bodyStart(n);
    if (start < 0) return {};
    const qsizetype stream = streamKeyword(start);
    const qsizetype end = pdf_.indexOf("endobj", start);
    if (end < 0) return {};
    return pdf_.mid(start, (stream >= 0 && stream < end ? stream : end) - start);
  }

  // The data of object `n`'s stream, decoded when it is deflated.
  std::optional<QByteArray> stream(int n) const {
    const auto span = streamSpan(n);
    if (!span) return std::nullopt;
    QByteArray data = pdf_.mid(span->first, span->second);
    const QByteArray dict = body(n);
    if (!dict.contains("/Filter")) return data;
    static const QRegularExpression flate(QStringLiteral("/Filter\\s*\\[?\\s*/FlateDecode\\s*\\]?"));
    if (!flate.match(QString::fromLatin1(dict)).hasMatch()) return std::nullopt;
    const std::optional<qsizetype> expected = integer(dict, "Length1");
    return inflate(data, expected.value_or(data.size() * 8));
  }

  // Where object `n` ends: just after its "endobj".
  qsizetype end(int n) const {
    const qsizetype start = bodyStart(n);
    if (start < 0) return -1;
    qsizetype from = start;
    if (const auto span = streamSpan(n)) from = span->first + span->second;
    const qsizetype at = pdf_.indexOf("endobj", from);
    return at < 0 ? -1 : at + 6;
  }

  // An object referred to by `key` ("/Key n 0 R") in `dict`.
  static std::optional<int> reference(const QByteArray& dict, const char* key) {
    const QRegularExpression pattern(QStringLiteral("/%1\\s*\\[?\\s*(\\d+)\\s+\\d+\\s+R")
                                         .arg(QLatin1String(key)));
    const auto match = pattern.match(QString::fromLatin1(dict));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
  }

  static bool has(const QByteArray& dict, const char* key, const char* name) {
    const QRegularExpression pattern(QStringLiteral("/%1\\s*/%2(?![A-Za-z0-9])")
                                         .arg(QLatin1String(key), QLatin1String(name)));
    return pattern.match(QString::fromLatin1(dict)).hasMatch();
  }

 private:
  qsizetype bodyStart(int n) const {
    auto it = objects_.find(n);
    if (it == objects_.end()) return -1;
    const QByteArray head = QByteArray::number(n) + " 0 obj";
    if (pdf_.mid(it->second, head.size()) != head) return -1;
    return it->second + head.size();
  }

  qsizetype streamKeyword(qsizetype from) const {
    const qsizetype end = pdf_.indexOf("endobj", from);
    qsizetype at = pdf_.indexOf("stream", from);
    while (at >= 0 && (end < 0 || at < end)) {
      const bool after = at > 0 && (pdf_[at - 1] == '>' || QChar::isSpace(uchar(pdf_[at - 1])));
      const bool before = at + 6 < pdf_.size() && (pdf_[at + 6] == '\n' || pdf_[at + 6] == '\r');
      if (after && before) return at;
      at = pdf_.indexOf("stream", at + 6);
    }
    return -1;
  }

  // The start and length of object `n`'s stream data.
  std::optional<std::pair<qsizetype, qsizetype>> streamSpan(int n) const {
    const qsizetype start = bodyStart(n);
    if (start < 0) return std::nullopt;
    const qsizetype keyword = streamKeyword(start);
    if (keyword < 0) return std::nullopt;
    const QByteArray dict = pdf_.mid(start, keyword - start);
    std::optional<qsizetype> length;
    if (const auto ref = reference(dict, "Length")) {
      length = integer(body(*ref));
    } else {
      length = integer(dict, "Length");
    }
    qsizetype data = keyword + 6;
    if (data < pdf_.size() && pdf_[data] == '\r') ++data;
    if (data < pdf_.size() && pdf_[data] == '\n') ++data;
    if (!length || *length < 0 || data + *length > pdf_.size()) return std::nullopt;
    return std::make_pair(data, *length);
  }

  static std::optional<qsizetype> integer(const QByteArray& dict, const char* key) {
    const QRegularExpression pattern(
        QStringLiteral("/%1\\s+(\\d+)(?!\\s+\\d+\\s+R)").arg(QLatin1String(key)));
    const auto match = pattern.match(QString::fromLatin1(dict));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toLongLong();
  }

  static std::optional<qsizetype> integer(const QByteArray& value) {
    bool ok = false;
    const qsizetype number = value.trimmed().toLongLong(&ok);
    return ok ? std::optional<qsizetype>(number) : std::nullopt;
  }

  static QByteArray inflate(const QByteArray& data, qsizetype expected) {
    QByteArray sized(4, '\0');
    qToBigEndian<quint32>(quint32(std::clamp<qsizetype>(expected, 1, 1 << 28)), sized.data());
    sized += data;
    return qUncompress(sized);
  }

  // The cross-reference table Qt writes: one section, objects before it, no later updates.
  bool readXref() {
    const qsizetype start = pdf_.lastIndexOf("startxref");
    if (start < 0) return false;
    qsizetype at = start + 9;
    const auto xref = readInteger(at);
    if (!xref || *xref <= 0 || *xref >= start || pdf_.mid(*xref, 4) != "xref") return false;
    xrefAt_ = *xref;
    trailerAt_ = pdf_.indexOf("trailer", xrefAt_);
    if (trailerAt_ < 0 || trailerAt_ > start) return false;
    const QByteArray trailer = pdf_.mid(trailerAt_, start - trailerAt_);
    if (trailer.contains("/Prev") || trailer.contains("/XRefStm") || pdf_.contains("/ObjStm")) {
      return false;
    }
    at = xrefAt_ + 4;
    while (at < trailerAt_) {
      skipSpace(at);
      if (at >= trailerAt_) break;
      const auto first = readInteger(at);
      const auto count = readInteger(at);
      if (!first || !count || *count < 0 || *count > 1000000) return false;
      Section section{int(*first), {}};
      for (qsizetype i = 0; i < *count; ++i) {
        const auto offset = readInteger(at);
        const auto generation = readInteger(at);
        skipSpace(at);
        if (!offset || !generation || at >= pdf_.size()) return false;
        const char type = pdf_[at++];
        if (type != 'n' && type != 'f') return false;
        section.entries.push_back({*offset, int(*generation), type});
        if (type == 'n') {
          if (*generation != 0 || *offset >= xrefAt_) return false;
          objects_[int(*first + i)] = *offset;
        }
      }
      sections_.push_back(std::move(section));
    }
    return !objects_.empty();
  }

  void skipSpace(qsizetype& at) const {
    while (at < pdf_.size() && QChar::isSpace(uchar(pdf_[at]))) ++at;
  }

  std::optional<qsizetype> readInteger(qsizetype& at) const {
    skipSpace(at);
    const qsizetype from = at;
    while (at < pdf_.size() && pdf_[at] >= '0' && pdf_[at] <= '9') ++at;
    if (at == from || at - from > 12) return std::nullopt;
    return pdf_.mid(from, at - from).toLongLong();
  }

  const QByteArray& pdf_;
  bool ok_ = false;
  std::map<int, qsizetype> objects_;
  std::vector<Section> sections_;
  qsizetype xrefAt_ = -1;
  qsizetype trailerAt_ = -1;
};

// ---- the ToUnicode maps -----------------------------------------------------------------------

QString utf16Of(const QByteArray& hex) {
  const QByteArray bytes = QByteArray::fromHex(hex);
  QString text;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    text += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
  }
  return text;
}

// The entries of a ToUnicode CMap (its bfchar and bfrange blocks).
std::map<int, QString> readCMap(const QByteArray& cmap) {
  std::vector<QByteArray> tokens;
  for (qsizetype i = 0; i < cmap.size();) {
    const char c = cmap[i];
    if (c == '<' && i + 1 < cmap.size() && cmap[i + 1] != '<') {
      const qsizetype close = cmap.indexOf('>', i);
      if (close < 0) break;
      tokens.push_back(cmap.mid(i, close - i + 1));
      i = close + 1;
    } else if (c == '[' || c == ']') {
      tokens.push_back(QByteArray(1, c));
      ++i;
    } else if (QChar::isSpace(uchar(c))) {
      ++i;
    } else {
      qsizetype end = i;
      while (end < cmap.size() && !QChar::isSpace(uchar(cmap[end])) && cmap[end] != '<' &&
             cmap[end] != '[' && cmap[end] != ']') {
        ++end;
      }
      if (end == i) end = i + 1;
      tokens.push_back(cmap.mid(i, end - i));
      i = end;
    }
  }
  auto isHex = [](const QByteArray& t) { return t.startsWith('<') && t.endsWith('>'); };
  auto hex = [](const QByteArray& t) { return t.mid(1, t.size() - 2); };
  std::map<int, QString> map;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "beginbfchar") {
      for (++i; i + 1 < tokens.size() && isHex(tokens[i]) && isHex(tokens[i + 1]); i += 2) {
        map[hex(tokens[i]).toInt(nullptr, 16)] = utf16Of(hex(tokens[i + 1]));
      }
    } else if (tokens[i] == "beginbfrange") {
      for (++i; i + 2 < tokens.size() && isHex(tokens[i]) && isHex(tokens[i + 1]); ) {
        const int low = hex(tokens[i]).toInt(nullptr, 16);
        const int high = hex(tokens[i + 1]).toInt(nullptr, 16);
        if (high < low || high - low > 0xFFFF) return {};
        if (tokens[i + 2] == "[") {
          std::size_t j = i + 3;
          for (int code = low; code <= high && j < tokens.size() && isHex(tokens[j]); ++code, ++j) {
            map[code] = utf16Of(hex(tokens[j]));
          }
          while (j < tokens.size() && tokens[j] != "]") ++j;
          i = j + 1;
        } else if (isHex(tokens[i + 2])) {
          QString text = utf16Of(hex(tokens[i + 2]));
          for (int code = low; code <= high && !text.isEmpty(); ++code) {
            map[code] = text;
            text.back() = QChar(char16_t(text.back().unicode() + 1));
          }
          i += 3;
        } else {
          return {};
        }
      }
    }
  }
  return map;
}

QByteArray hexOf(const QString& text) {
  QByteArray hex;
  for (QChar c : text) hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  return hex;
}

QByteArray writeCMap(const std::map<int, QString>& map) {
  QByteArray cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<int, QString>> entries;
  for (const auto& [code, text] : map) {
    if (!text.isEmpty() && code >= 0 && code <= 0xFFFF) entries.emplace_back(code, text);
  }
  // At most 100 entries a block.
  for (std::size_t first = 0; first < entries.size(); first += 100) {
    const std::size_t last = std::min(entries.size(), first + 100);
    cmap += QByteArray::number(qulonglong(last - first)) + " beginbfchar\n";
    for (std::size_t i = first; i < last; ++i) {
      cmap += '<' + QByteArray::number(entries[i].first, 16).rightJustified(4, '0').toUpper() +
              "> <" + hexOf(entries[i].second) + ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

// The number of glyphs of a TrueType font (its maxp table).
int glyphCount(const QByteArray& font) {
  if (font.size() < 12) return 0;
  const auto* data = reinterpret_cast<const uchar*>(font.constData());
  const int tables = qFromBigEndian<quint16>(data + 4);
  for (int t = 0; t < tables && 12 + 16 * (t + 1) <= font.size(); ++t) {
    const uchar* record = data + 12 + 16 * t;
    if (QByteArray(reinterpret_cast<const char*>(record), 4) != "maxp") continue;
    const quint32 offset = qFromBigEndian<quint32>(record + 8);
    if (offset + 6 > quint32(font.size())) return 0;
    return qFromBigEndian<quint16>(data + offset + 4);
  }
  return 0;
}

// The characters of each glyph of an embedded subset, where the texts' glyphs show them: the
// face whose glyphs match most of the subset's is taken to be the subset's own.
std::map<int, QString> textsOfSubset(const QByteArray& subsetFont, std::deque<Face>& faces) {
  QRawFont subset(subsetFont, kEm, QFont::PreferNoHinting);
  const int glyphs = glyphCount(subsetFont);
  if (!subset.isValid() || glyphs <= 1) return {};
  std::vector<std::pair<QPainterPath, qreal>> outlines;
  outlines.reserve(std::size_t(glyphs));
  for (int cid = 0; cid < glyphs; ++cid) {
    outlines.emplace_back(subset.pathForGlyph(quint32(cid)),
                          subset.advancesForGlyphIndexes(QList<quint32>{quint32(cid)}).value(0).x());
  }
  std::map<int, QString> best;
  std::size_t bestCount = 0;
  bool tie = false;
  for (Face& face : faces) {
    std::map<int, QString> found;
    std::size_t matched = 0;
    for (int cid = 1; cid < glyphs; ++cid) {
      const auto& [outline, advance] = outlines[std::size_t(cid)];
      auto bucket = face.byElements.find(outline.elementCount());
      if (bucket == face.byElements.end()) continue;
      // The nearest candidate, unless one of other characters stands about as near.
      const Candidate* nearest = nullptr;
      qreal nearestDistance = kNear;
      for (const Candidate& candidate : bucket->second) {
        const auto d = distance(outline, advance, candidate);
        if (d && *d <= nearestDistance) {
          nearest = &candidate;
          nearestDistance = *d;
        }
      }
      if (!nearest) continue;
      ++matched;
      const bool ambiguous = std::any_of(
          bucket->second.begin(), bucket->second.end(), [&](const Candidate& other) {
            if (other.text == nearest->text) return false;
            const auto d = distance(outline, advance, other);
            return d && *d <= std::min(kNear, 2 * nearestDistance + 2);
          });
      if (!ambiguous) found[cid] = nearest->text;
    }
    if (matched > bestCount) {
      best = std::move(found);
      bestCount = matched;
      tie = false;
    } else if (matched == bestCount && matched > 0) {
      tie = true;
    }
  }
  return tie ? std::map<int, QString>{} : best;
}

}  // namespace

void PdfTextLayer::add(const QFont& font, const QString& text) {
  auto it = std::find_if(fonts_.begin(), fonts_.end(),
                         [&font](const FontWords& f) { return f.font == font; });
  if (it == fonts_.end()) {
    fonts_.push_back({font, {}});
    it = std::prev(fonts_.end());
  }
  // Words are shaped on their own (letters join only within a word); every other character
  // alone, so that the glyphs of repeated words and figures are learned once.
  QString word;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = codePointLength(text, i);
    const char32_t c = n == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    if (inWord(c)) {
      word += text.mid(i, n);
    } else {
      if (!word.isEmpty()) it->words.insert(word);
      word.clear();
      if (c >= 0x20 && !isBidiControl(c)) it->words.insert(text.mid(i, n));
    }
    i += n;
  }
  if (!word.isEmpty()) it->words.insert(word);
}

bool PdfTextLayer::applyTo(QByteArray& pdf) const {
  if (fonts_.empty()) return false;
  const PdfReader reader(pdf);
  if (!reader.ok()) return false;

  Learned learned;
  for (const FontWords& font : fonts_) {
    for (const QString& word : font.words) {
      const char32_t first = word.size() > 1 && word[0].isHighSurrogate()
                                 ? QChar::surrogateToUcs4(word[0], word[1])
                                 : word[0].unicode();
      // A lone mark or punctuation is shaped left to right: unmirrored, as its own character.
      learned.shape(font.font, word, inWord(first) ? Qt::LayoutDirectionAuto : Qt::LeftToRight);
    }
  }
  std::deque<Face>& faces = learned.faces();
  for (Face& face : faces) prepareCandidates(face);

  std::map<int, QByteArray> replaced;  // ToUnicode object -> its new stream
  for (const auto& [number, offset] : reader.objects()) {
    const QByteArray dict = reader.body(number);
    if (!dict.contains("/Type0") || !PdfReader::has(dict, "Subtype", "Type0")) continue;
    const auto toUnicode = PdfReader::reference(dict, "ToUnicode");
    const auto descendant = PdfReader::reference(dict, "DescendantFonts");
    if (!toUnicode || !descendant) continue;
    const QByteArray cidFont = reader.body(*descendant);
    if (!PdfReader::has(cidFont, "Subtype", "CIDFontType2") ||
        !PdfReader::has(cidFont, "CIDToGIDMap", "Identity")) {
      continue;
    }
    const auto descriptor = PdfReader::reference(cidFont, "FontDescriptor");
    const auto file = descriptor ? PdfReader::reference(reader.body(*descriptor), "FontFile2")
                                 : std::nullopt;
    const auto subset = file ? reader.stream(*file) : std::nullopt;
    const auto written = reader.stream(*toUnicode);
    if (!subset || subset->isEmpty() || !written) continue;

    std::map<int, QString> map = readCMap(*written);
    if (map.empty() && written->contains("begin")) continue;  // a map it cannot read
    bool changed = false;
    for (const auto& [cid, text] : textsOfSubset(*subset, faces)) {
      QString& entry = map[cid];
      if (entry != text) {
        entry = text;
        changed = true;
      }
    }
    if (changed) replaced[*toUnicode] = writeCMap(map);
  }
  if (replaced.empty()) return false;

  // Writes the objects again in their order, the new maps in place of the old, then the
  // cross-reference table with every object's new place.
  std::vector<std::pair<qsizetype, int>> order;
  for (const auto& [number, offset] : reader.objects()) order.emplace_back(offset, number);
  std::sort(order.begin(), order.end());
  QByteArray out;
  out.reserve(pdf.size() + 4096);
  std::map<int, qsizetype> placed;
  qsizetype copied = 0;
  for (const auto& [offset, number] : order) {
    if (offset < copied) return false;
    out += pdf.mid(copied, offset - copied);
    copied = offset;
    placed[number] = out.size();
    auto replacement = replaced.find(number);
    if (replacement == replaced.end()) continue;
    const qsizetype end = reader.end(number);
    if (end < 0) return false;
    out += QByteArray::number(number) + " 0 obj\n<<\n/Length " +
           QByteArray::number(replacement->second.size()) + "\n>>\nstream\n" +
           replacement->second + "\nendstream\nendobj";
    copied = end;
  }
  if (copied > reader.xrefAt()) return false;
  out += pdf.mid(copied, reader.xrefAt() - copied);
  const qsizetype xref = out.size();
  out += "xref\n";
  for (const PdfReader::Section& section : reader.sections()) {
    out += QByteArray::number(section.first) + ' ' +
           QByteArray::number(qulonglong(section.entries.size())) + '\n';
    for (std::size_t i = 0; i < section.entries.size(); ++i) {
      const PdfReader::Entry& entry = section.entries[i];
      const int index = int(i);
      const qsizetype offset = entry.type == 'n' ? placed.at(section.first + index) : entry.offset;
      out += QByteArray::number(offset).rightJustified(10, '0') + ' ' +
             QByteArray::number(entry.generation).rightJustified(5, '0') + ' ' + entry.type +
             " \n";
    }
  }
  const qsizetype startxref = pdf.lastIndexOf("startxref");
  out += pdf.mid(reader.trailerAt(), startxref - reader.trailerAt());
  out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  pdf = std::move(out);
  return true;
}

}  // namespace quenvar
