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

void PagedListModel::setLeadingRows(int rows) {
  beginResetModel();
  leading_ = std::max(rows, 0);
  endResetModel();
}

void PagedListModel::clear() {
  beginResetModel();
  ++generation_;
  reader_ = {};
  pages_.clear();
  wanted_.clear();
  failed_.clear();
  total_ = 0;
  pagesRead_ = 0;
  reading_ = false;
  error_ = nullptr;
  endResetModel();
  setState(State::idle);
}

void PagedListModel::restart(Reader reader, std::optional<Page> first) {
  clear();
  reader_ = std::move(reader);
  setState(State::loading);
  if (first) {
    accept(0, std::move(*first));
  } else {
    want(0);
  }
}

void PagedListModel::retry() {
  if (!reader_) return;
  if (state_ == State::failed) {
    error_ = nullptr;
    setState(State::loading);
  }
  const std::vector<int> again = std::exchange(failed_, {});
  for (int page : again) want(page);
}

void PagedListModel::refreshPresentation() {
  for (auto& [page, held] : pages_) {
    held.shown.assign(held.rows.size(), std::nullopt);
  }
  if (total_ > 0) Q_EMIT dataChanged(index(leading_), index(rowCount() - 1));
}

int PagedListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(std::min<std::int64_t>(total_ + leading_, INT_MAX));
}

const PagedListModel::Held* PagedListModel::heldFor(int row) const {
  const int page = row / pageSize_;
  const auto found = pages_.find(page);
  if (found == pages_.end()) {
    want(page);
    return nullptr;
  }
  found->second.used = ++clock_;
  return &found->second;
}

const QVariant* PagedListModel::recordAt(int row) const {
  row -= leading_;
  if (row < 0) return nullptr;
  const auto found = pages_.find(row / pageSize_);
  if (found == pages_.end()) return nullptr;
  const std::size_t at = static_cast<std::size_t>(row % pageSize_);
  return at < found->second.rows.size() ? &found->second.rows[at] : nullptr;
}

const PaintedRow* PagedListModel::presented(int row) const {
  const Held* held = heldFor(row);
  if (held == nullptr) return nullptr;
  const std::size_t at = static_cast<std::size_t>(row % pageSize_);
  if (at >= held->rows.size() || !presenter_) return nullptr;
  std::optional<PaintedRow>& shown = held->shown[at];
  if (!shown) shown = presenter_(held->rows[at]);
  return &*shown;
}

QVariant PagedListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == LeadingRole) return index.row() < leading_;
  if (index.row() < leading_) return {};
  const int row = index.row() - leading_;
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

Qt::ItemFlags PagedListModel::flags(const QModelIndex& index) const {
  if (index.isValid() && index.row() < leading_) return Qt::NoItemFlags;
  return QAbstractListModel::flags(index);
}

void PagedListModel::want(int page) const {
  if (!reader_ || pages_.count(page) != 0) return;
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
  if (pages_.count(page) != 0) return readNext();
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
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self || generation != self->generation_) co_return;
  self->reading_ = false;
  if (failure) {
    self->failed_.push_back(page);
    if (self->pages_.empty()) {
      self->error_ = failure;
      self->setState(State::failed);
    }
  } else {
    self->accept(page, std::move(answer));
  }
  self->readNext();
}

void PagedListModel::accept(int page, Page answer) {
  ++pagesRead_;
  const int before = static_cast<int>(total_);
  const int after =
      static_cast<int>(std::clamp<std::int64_t>(answer.totalCount, 0, INT_MAX - leading_));
  if (after > before) {
    beginInsertRows({}, leading_ + before, leading_ + after - 1);
    total_ = after;
    endInsertRows();
  } else if (after < before) {
    // Rows went since the last page: the pages past the new end go too.
    beginRemoveRows({}, leading_ + after, leading_ + before - 1);
    total_ = after;
    for (auto it = pages_.begin(); it != pages_.end();) {
      it = it->first * pageSize_ >= after ? pages_.erase(it) : std::next(it);
    }
    endRemoveRows();
  }
  Held held;
  held.rows = std::move(answer.rows);
  if (static_cast<int>(held.rows.size()) > pageSize_) held.rows.resize(pageSize_);
  held.shown.assign(held.rows.size(), std::nullopt);
  held.used = ++clock_;
  const int count = static_cast<int>(held.rows.size());
  pages_[page] = std::move(held);
  while (static_cast<int>(pages_.size()) > kPagesHeld) {
    const auto oldest = std::min_element(
        pages_.begin(), pages_.end(),
        [](const auto& x, const auto& y) { return x.second.used < y.second.used; });
    pages_.erase(oldest);
  }
  setState(State::ready);
  const int first = leading_ + page * pageSize_;
  if (count > 0 && first < rowCount()) {
    Q_EMIT dataChanged(index(first), index(std::min(first + count, rowCount()) - 1));
  }
  Q_EMIT pageArrived(page);
}

void PagedListModel::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  Q_EMIT stateChanged();
}

}  // namespace quenvar
