// PagedListModel: a list model over a reader that gives the rows of a long list a page at a time,
// so that a list of a million rows scrolls with only the pages in view held.
//
// The reader is asked for (first row, count) and answers with those rows and the list's total
// count; the total becomes the model's row count at once, so a view's scroll bar spans the whole
// list and reaching a row far down reads only its page. A row not read yet gives no data; the
// model asks for its page then (the view asks for the rows it paints), one read at a time, the
// page asked for last first, and tells the view with dataChanged when it comes. At most
// `kPagesHeld` pages stay in memory; the one used longest ago goes when another comes.
//
// Each start-over (`restart`, a new filter or another business) begins a new generation; an answer
// of an older one is dropped, so the rows of two queries never mix. `reload` reads the same list
// again (a write, a sync): the rows held stay shown, marked stale, until their pages come again, so
// the list keeps its length, its place and its current row while it is read. A page that comes
// with another total than the list has means the book changed between two reads (a row written at
// the top of a newest-first list moves every later row by one): the model takes the new total and
// reads the other held pages again, so no row shows twice or goes missing. Before either it says
// `aboutToReread`, so a view can find its current row again by key (`heldRowOfKey`).
//
// A failure of the first page leaves the list empty in the `failed` state (the screen shows its
// error and a Retry); a failure of a later page marks it (`hasFailedPages`), its rows stay blank
// and are not asked for again until `retry` (the user's Retry).
//
// Rows are the reader's records held as QVariant; a presenter given by the screen turns one into
// what the delegate paints (PaintedRow, ui/lists/row_delegate.h), once per row until
// `refreshPresentation` (a change of language, digits or theme). Roles: Qt::DisplayRole and
// Qt::AccessibleTextRole give the row's text for screen readers, RecordRole the record,
// PaintedRole the PaintedRow, KeyRole the row's key ("trx.<id>"). Every row of the model is a row
// of the list (a header above it is the view's, not a row).
//
// Reads run where the reader runs them (the ledger's readers on the database worker); the model
// itself lives on the UI thread.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ui/app_export.h"
#include "ui/lists/row_delegate.h"

#include <QAbstractListModel>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quenvar {

class QUENVAR_APP_EXPORT PagedListModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  struct Page {
    std::vector<QVariant> rows;
    std::int64_t totalCount = 0;
  };
  // Reads `count` rows from row `first` on (0: the first). Called on the UI thread; runs its
  // work where it likes. A coroutine that outlives the model must not touch it: the model only
  // awaits it.
  using Reader = std::function<QCoro::Task<Page>(int first, int count)>;
  using Presenter = std::function<PaintedRow(const QVariant& record)>;
  enum Role { RecordRole = Qt::UserRole + 1, PaintedRole, KeyRole };
  enum class State { idle, loading, ready, failed };
  static constexpr int kPagesHeld = 8;

  explicit PagedListModel(int pageSize, QObject* parent = nullptr);
  ~PagedListModel() override;

  void setPresenter(Presenter presenter);
  // Drops every row and reads the first page with `reader`, or takes `first` as its first page
  // when the caller has read it already.
  void restart(Reader reader, std::optional<Page> first = std::nullopt);
  // Reads the same list again with `reader` (the book changed): the held rows stay shown until
  // their pages come again; with nothing held it is a restart.
  void reload(Reader reader, std::optional<Page> first = std::nullopt);
  // Empties the list and forgets the reader (no business, nothing to list).
  void clear();
  // Asks again for the pages that failed (the first one too).
  void retry();
  // Presents every held row again (the language, digits or colours changed).
  void refreshPresentation();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  State state() const { return state_; }
  // True once the first page of the current generation has come (or failed).
  bool settled() const { return state_ == State::ready || state_ == State::failed; }
  std::exception_ptr error() const { return error_; }
  // Why the last later page failed (hasFailedPages).
  std::exception_ptr pageError() const { return pageError_; }
  int pageSize() const { return pageSize_; }
  int generation() const { return generation_; }
  // The record of a row already read, or none (not read, or its page was let go).
  const QVariant* recordAt(int row) const;
  int pagesHeld() const { return static_cast<int>(pages_.size()); }
  // Pages read since the last start-over or reload (the first one included).
  int pagesRead() const { return pagesRead_; }
  bool reading() const { return reading_; }
  bool hasFailedPages() const { return !failed_.empty(); }
  // The row of `key` among the pages held and read in this generation, the pages nearest `near`
  // first; -1 when none of them holds it. Bounded by the pages held.
  int heldRowOfKey(const QString& key, int near) const;
  // True when the page of `row` is held and read in this generation.
  bool isFresh(int row) const;
  // The first row after `after` (wrapping to the start) among the rows held and read whose title
  // begins with `prefix` (case and marks of direction aside), or -1. Type-ahead over what is read,
  // never over the whole list.
  int findHeld(const QString& prefix, int after) const;

 Q_SIGNALS:
  void stateChanged();
  // A page of the current generation came in.
  void pageArrived(int page);
  // The list is about to be read again (reload, or the book changed between two reads).
  void aboutToReread();
  // The failed later pages changed (one failed, or a retry began).
  void failedPagesChanged();

 private:
  struct Held {
    std::vector<QVariant> rows;
    mutable std::vector<std::optional<PaintedRow>> shown;
    mutable std::uint64_t used = 0;
    int generation = 0;  // read in an earlier generation: stale, shown until read again
  };
  const Held* heldFor(int row) const;
  const PaintedRow* presented(int row) const;
  const PaintedRow* presentedHeld(const Held& held, std::size_t at) const;
  // Starts a new generation over the rows held (they go stale) and reads again those used last.
  void rereadHeld();
  void want(int page) const;
  void readNext();
  QCoro::Task<void> read(int generation, int page);
  void accept(int page, Page answer);
  void setState(State state);

  int pageSize_;
  Reader reader_;
  Presenter presenter_;
  std::map<int, Held> pages_;
  mutable std::deque<int> wanted_;  // pages to read, the one asked for last at the back
  std::vector<int> failed_;
  mutable std::uint64_t clock_ = 0;
  std::int64_t total_ = 0;
  int generation_ = 0;
  int pagesRead_ = 0;
  bool reading_ = false;
  bool totalKnown_ = false;  // a page of this generation gave the total
  State state_ = State::idle;
  std::exception_ptr error_;
  std::exception_ptr pageError_;
};

}  // namespace quenvar
