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
// Each start-over (`restart`, a new filter or a change of the books) begins a new generation; an
// answer of an older one is dropped, so the rows of two queries never mix. A failure of the first
// page leaves the list empty in the `failed` state (the screen shows its error and a Retry); a
// failure of a later page marks it, its rows stay blank, and `retry` asks again.
//
// Rows are the reader's records held as QVariant; a presenter given by the screen turns one into
// what the delegate paints (PaintedRow, ui/lists/row_delegate.h), once per row until
// `refreshPresentation` (a change of language, digits or theme). Roles: Qt::DisplayRole and
// Qt::AccessibleTextRole give the row's text for screen readers, RecordRole the record,
// PaintedRole the PaintedRow, KeyRole the row's key ("trx.<id>"). Leading rows (a header the view
// places there) come before the list's rows and hold no data.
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
  enum Role { RecordRole = Qt::UserRole + 1, PaintedRole, KeyRole, LeadingRole };
  enum class State { idle, loading, ready, failed };
  static constexpr int kPagesHeld = 8;

  explicit PagedListModel(int pageSize, QObject* parent = nullptr);
  ~PagedListModel() override;

  void setPresenter(Presenter presenter);
  // Rows before the list's own (a header the view places over them; LeadingRole is true there).
  // The rows of the list and every row number below count them.
  void setLeadingRows(int rows);
  int leadingRows() const { return leading_; }
  // Drops every row and reads the first page with `reader`, or takes `first` as its first page
  // when the caller has read it already.
  void restart(Reader reader, std::optional<Page> first = std::nullopt);
  // Empties the list and forgets the reader (no business, nothing to list).
  void clear();
  // Asks again for the pages that failed (the first one too).
  void retry();
  // Presents every held row again (the language, digits or colours changed).
  void refreshPresentation();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Leading rows are neither selected nor reached by the keyboard.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  State state() const { return state_; }
  // True once the first page of the current generation has come (or failed).
  bool settled() const { return state_ == State::ready || state_ == State::failed; }
  std::exception_ptr error() const { return error_; }
  int pageSize() const { return pageSize_; }
  int generation() const { return generation_; }
  // The record of a row already read, or none (not read, or its page was let go).
  const QVariant* recordAt(int row) const;
  int pagesHeld() const { return static_cast<int>(pages_.size()); }
  // Pages read since the last start-over (the first one included).
  int pagesRead() const { return pagesRead_; }
  bool reading() const { return reading_; }

 Q_SIGNALS:
  void stateChanged();
  // A page of the current generation came in.
  void pageArrived(int page);

 private:
  struct Held {
    std::vector<QVariant> rows;
    mutable std::vector<std::optional<PaintedRow>> shown;
    mutable std::uint64_t used = 0;
  };
  const Held* heldFor(int row) const;
  const PaintedRow* presented(int row) const;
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
  int leading_ = 0;
  int generation_ = 0;
  int pagesRead_ = 0;
  bool reading_ = false;
  State state_ = State::idle;
  std::exception_ptr error_;
};

}  // namespace quenvar
