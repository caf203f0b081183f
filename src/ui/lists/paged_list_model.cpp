/*
 * Holds some pages of a long list and reads the others when a view asks for their rows. data()
 * looks the page up; a missing or stale page goes to a short queue, from which readNext() takes
 * the newest wish, one read at a time, and accept() stores the answer. A generation number ties
 * this together: a start-over or reread raises it, which voids an answer in flight and makes held
 * pages stale. The total comes with each answer, so accept() also inserts or removes rows, and it
 * evicts the least recently used pages beyond the limit.
 */
#include "ui/lists/paged_list_model.h"

#include "core/log_categories.h"
#include "platform/detached_task.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <utility>

namespace quenvar {

namespace {

// Pages waiting to be read: the newest wishes; older ones are asked again if still in view.
constexpr std::size_t kPagesWanted = 3;

}  // namespace

PagedListModel::PagedListModel(int pageSize, QObject* parent)
    : QAbstractListModel(parent), pageSize_(std::max(pageSize, 1)) {}

PagedListModel::~PagedListModel() = default;

void PagedListModel::setPresenter(Presenter presenter) {
  presenter_ = std::move(presenter);
  refreshPresentation();
}

void PagedListModel::clear() {
  beginResetModel();
  // Voids the answer of a read in flight, which compares its generation on return.
  ++generation_;
  reader_ = {};
  pages_.clear();
  wanted_.clear();
  failed_.clear();
  total_ = 0;
  pagesRead_ = 0;
  reading_ = false;
  totalKnown_ = false;
  error_ = nullptr;
  endResetModel();
  setState(State::idle);
}

void PagedListModel::restart(Reader reader, std::optional<Page> first) {
  // clear() has to come first, since it empties the reader as well.
  clear();
  reader_ = std::move(reader);
  setState(State::loading);
  if (first) {
    accept(0, std::move(*first));
  } else {
    want(0);
  }
}

void PagedListModel::reload(Reader reader, std::optional<Page> first) {
  // Held rows can stay on show only if the list is ready; otherwise there is no place to keep and
  // the list starts over.
  if (pages_.empty() || state_ != State::ready) {
    restart(std::move(reader), std::move(first));
    return;
  }
  reader_ = std::move(reader);
  Q_EMIT aboutToReread();
  rereadHeld();
  pagesRead_ = 0;
  // rereadHeld() has made the total unknown, so a different total in this page does not set off a
  // second reread.
  if (first) accept(0, std::move(*first));
}

void PagedListModel::rereadHeld() {
  ++generation_;
  totalKnown_ = false;
  wanted_.clear();
  if (!failed_.empty()) {
    failed_.clear();
    Q_EMIT failedPagesChanged();
  }
  // The read in flight belongs to the older generation: its answer is dropped.
  reading_ = false;
  // Wishes are queued from least to most recently used, and the queue keeps its last three: pages
  // used in the order 4, 2, 7, 5 leave 2, 7, 5, with 5 read first.
  std::vector<std::pair<std::uint64_t, int>> byUse;
  for (const auto& [page, held] : pages_) byUse.emplace_back(held.used, page);
  std::sort(byUse.begin(), byUse.end());
  for (const auto& [used, page] : byUse) want(page);
}

void PagedListModel::retry() {
  if (!reader_) return;
  if (state_ == State::failed) {
    error_ = nullptr;
    setState(State::loading);
  }
  // The list is emptied before asking, because want() refuses pages that are marked failed.
  const std::vector<int> again = std::exchange(failed_, {});
  if (!again.empty()) Q_EMIT failedPagesChanged();
  for (int page : again) want(page);
}

void PagedListModel::refreshPresentation() {
  for (auto& [page, held] : pages_) {
    held.shown.assign(held.rows.size(), std::nullopt);
  }
  if (total_ > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

int PagedListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(std::min<std::int64_t>(total_, INT_MAX));
}

// Gives the page of `row` and stamps it as just used, which puts it last in line for eviction; a
// page not held is queued and null returned.
const PagedListModel::Held* PagedListModel::heldFor(int row) const {
  const int page = row / pageSize_;
  const auto found = pages_.find(page);
  if (found == pages_.end()) {
    want(page);
    return nullptr;
  }
  found->second.used = ++clock_;
  // A stale page shows until it is read again.
  if (found->second.generation != generation_) want(page);
  return &found->second;
}

// This neither queues a read nor counts as use. The pointer leads into the held page, so it is
// good only until that page is replaced or dropped.
const QVariant* PagedListModel::recordAt(int row) const {
  if (row < 0) return nullptr;
  const auto found = pages_.find(row / pageSize_);
  if (found == pages_.end()) return nullptr;
  const std::size_t at = static_cast<std::size_t>(row % pageSize_);
  return at < found->second.rows.size() ? &found->second.rows[at] : nullptr;
}

const PaintedRow* PagedListModel::presented(int row) const {
  const Held* held = heldFor(row);
  if (held == nullptr) return nullptr;
  return presentedHeld(*held, static_cast<std::size_t>(row % pageSize_));
}

const PaintedRow* PagedListModel::presentedHeld(const Held& held, std::size_t at) const {
  if (at >= held.rows.size() || !presenter_) return nullptr;
  std::optional<PaintedRow>& shown = held.shown[at];
  // The presenter runs once per row; the result stays until the page is replaced or
  // refreshPresentation() clears it.
  if (!shown) shown = presenter_(held.rows[at]);
  return &*shown;
}

bool PagedListModel::isFresh(int row) const {
  if (row < 0) return false;
  const auto found = pages_.find(row / pageSize_);
  return found != pages_.end() && found->second.generation == generation_;
}

// Searches the fresh pages, nearest first: with 20 rows a page and `near` 45, pages 0, 2 and 3 are
// tried as 2, 3, 0. At equal distance the lower page comes first.
int PagedListModel::heldRowOfKey(const QString& key, int near) const {
  if (key.isEmpty()) return -1;
  const int nearPage = std::max(near, 0) / pageSize_;
  std::vector<std::pair<int, int>> byDistance;  // (distance, page)
  for (const auto& [page, held] : pages_) {
    if (held.generation == generation_) byDistance.emplace_back(std::abs(page - nearPage), page);
  }
  std::sort(byDistance.begin(), byDistance.end());
  for (const auto& [distance, page] : byDistance) {
    const Held& held = pages_.at(page);
    for (std::size_t at = 0; at < held.rows.size(); ++at) {
      const PaintedRow* shown = presentedHeld(held, at);
      if (shown != nullptr && shown->key == key) return page * pageSize_ + static_cast<int>(at);
    }
  }
  return -1;
}

namespace {

// The text without the marks that set its direction (amounts and codes carry them).
QString withoutDirectionMarks(QString text) {
  text.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
  });
  return text;
}

}  // namespace

// Finds the next title below `after` that starts with `prefix`, going round to the top: with
// matches at 3, 8 and 15, `after` 10 gives 15, and `after` 15 gives 3. Stale pages and pages not
// held are not searched.
int PagedListModel::findHeld(const QString& prefix, int after) const {
  const QString wanted = withoutDirectionMarks(prefix);
  if (wanted.isEmpty()) return -1;
  int wrapped = -1;  // the first match at or before `after`
  for (const auto& [page, held] : pages_) {  // in row order
    if (held.generation != generation_) continue;
    for (std::size_t at = 0; at < held.rows.size(); ++at) {
      const int row = page * pageSize_ + static_cast<int>(at);
      if (row <= after && wrapped >= 0) continue;
      const PaintedRow* shown = presentedHeld(held, at);
      if (shown == nullptr ||
          !withoutDirectionMarks(shown->title).startsWith(wanted, Qt::CaseInsensitive)) {
        continue;
      }
      if (row > after) return row;
      wrapped = row;
    }
  }
  return wrapped;
}

QVariant PagedListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  switch (role) {
    case RecordRole: {
      const Held* held = heldFor(row);
      const std::size_t at = static_cast<std::size_t>(row % pageSize_);
      return held != nullptr && at < held->rows.size() ? held->rows[at] : QVariant();
    }
    case PaintedRole:
      if (const PaintedRow* shown = presented(row)) return QVariant::fromValue(*shown);
      return {};
    case KeyRole:
      if (const PaintedRow* shown = presented(row)) return shown->key;
      return {};
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      if (const PaintedRow* shown = presented(row)) return shown->spokenText();
      return {};
    default:
      return {};
  }
}

// Queues a page unless it is fresh, failed or already the newest wish; an older wish moves to the
// end, so the page asked for last is read first.
void PagedListModel::want(int page) const {
  if (!reader_ || page < 0) return;
  if (const auto held = pages_.find(page);
      held != pages_.end() && held->second.generation == generation_) {
    return;
  }
  if (std::find(failed_.begin(), failed_.end(), page) != failed_.end()) return;
  const auto known = std::find(wanted_.begin(), wanted_.end(), page);
  if (known != wanted_.end()) {
    if (std::next(known) == wanted_.end()) return;
    wanted_.erase(known);
  }
  wanted_.push_back(page);
  while (wanted_.size() > kPagesWanted) wanted_.pop_front();
  // data() is const and may be called while the view paints: the read starts from the event loop.
  if (!reading_) {
    QMetaObject::invokeMethod(const_cast<PagedListModel*>(this), &PagedListModel::readNext,
                              Qt::QueuedConnection);
  }
}

void PagedListModel::readNext() {
  if (reading_ || wanted_.empty() || !reader_) return;
  const int page = wanted_.back();
  wanted_.pop_back();
  // A queued page may have become fresh since, as when accept() stores one that rereadHeld() has
  // just queued.
  if (isFresh(page * pageSize_)) return readNext();
  reading_ = true;
  startDetached(appLog(), "the read of a list's page", read(generation_, page));
}

QCoro::Task<void> PagedListModel::read(int generation, int page) {
  QPointer<PagedListModel> self(this);
  // The reader is copied: a start-over during the read replaces the model's own.
  const Reader reader = reader_;
  std::exception_ptr failure;
  Page answer;
  try {
    QCoro::Task<Page> asking = reader(page * pageSize_, pageSize_);
    answer = co_await std::move(asking);
  } catch (...) {
    // Whatever the reader threw, the page is marked failed and the next one may be read.
    failure = std::current_exception();
  }
  // The model may be gone or started over after the wait; the newer generation runs its own reads,
  // so `reading_` must be left alone.
  if (!self || generation != self->generation_) co_return;
  self->reading_ = false;
  if (failure) {
    self->failed_.push_back(page);
    // With no page to show, the whole list fails; otherwise just this page is marked and the rest
    // stays on show.
    if (self->pages_.empty()) {
      self->error_ = failure;
      self->setState(State::failed);
    } else {
      self->pageError_ = failure;
      Q_EMIT self->failedPagesChanged();
    }
  } else {
    self->accept(page, std::move(answer));
  }
  self->readNext();
}

void PagedListModel::accept(int page, Page answer) {
  ++pagesRead_;
  const int after = static_cast<int>(std::clamp<std::int64_t>(answer.totalCount, 0, INT_MAX));
  const bool changedUnder = totalKnown_ && after != total_;
  if (changedUnder) {
    // The book changed since the last page was read: the rows held may have moved. This page
    // is of the new book; the others are read again.
    Q_EMIT aboutToReread();
    rereadHeld();
  }
  totalKnown_ = true;
  const int before = static_cast<int>(total_);
  // With 50 rows before, a total of 53 inserts rows 50 to 52, while 40 removes rows 40 to 49 and,
  // at 20 a page, drops page 2, whose first row is 40.
  if (after > before) {
    beginInsertRows({}, before, after - 1);
    total_ = after;
    endInsertRows();
  } else if (after < before) {
    // Rows went: the pages past the new end go too.
    beginRemoveRows({}, after, before - 1);
    total_ = after;
    for (auto it = pages_.begin(); it != pages_.end();) {
      it = it->first * pageSize_ >= after ? pages_.erase(it) : std::next(it);
    }
    endRemoveRows();
  }
  Held held;
  held.rows = std::move(answer.rows);
  // Extra rows would claim places that belong to the next page.
  if (static_cast<int>(held.rows.size()) > pageSize_) held.rows.resize(pageSize_);
  held.shown.assign(held.rows.size(), std::nullopt);
  // The newest stamp keeps this page from being the one evicted below.
  held.used = ++clock_;
  held.generation = generation_;
  const int count = static_cast<int>(held.rows.size());
  pages_[page] = std::move(held);
  while (static_cast<int>(pages_.size()) > kPagesHeld) {
    const auto oldest = std::min_element(
        pages_.begin(), pages_.end(),
        [](const auto& x, const auto& y) { return x.second.used < y.second.used; });
    pages_.erase(oldest);
  }
  setState(State::ready);
  const int first = page * pageSize_;
  // After a changed total any row may differ, so views are told of all of them and not just this
  // page's.
  if (changedUnder && rowCount() > 0) {
    Q_EMIT dataChanged(index(0), index(rowCount() - 1));
  } else if (count > 0 && first < rowCount()) {
    Q_EMIT dataChanged(index(first), index(std::min(first + count, rowCount()) - 1));
  }
  Q_EMIT pageArrived(page);
}

void PagedListModel::setState(State state) {
  if (state_ == state) return;
  // Stored before the signal, so a handler sees the new state.
  state_ = state;
  Q_EMIT stateChanged();
}

}  // namespace quenvar
