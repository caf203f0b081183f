/*
 * Lists a business's income and expense categories and lets those with permission add or change
 * them. The page follows the business's categories provider and buildList draws the rows from each
 * value. A click on a row or on the new button starts edit, a coroutine that owns one dialog from
 * opening to closing. Its save goes through storeCategory, which invalidates the same provider, so
 * the list is redrawn from newly read data and never changed by hand.
 */
#include "ledger/screens/cash/categories_screen.h"

#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "ledger/ledger_api.h"
#include "ledger/screens/book_rows.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/administration_texts.h"
#include "localization/texts/ledger_books_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/detached_task.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/show_message.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

namespace {
namespace categoryTexts = texts::categories;
}  // namespace

// The page is built by a callback for the selected business, so everything below it receives the
// business as an argument and the screen keeps none.
CategoriesScreen::CategoriesScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("categories"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SelectedBusinessView(
      container_, [this](const BusinessSummary& business) { return buildPage(business); }));
}

// Connects the list to its provider; a retry invalidates that provider to fetch again. Without the
// permission fab stays null and the page has no button for a new category.
QWidget* CategoriesScreen::buildPage(const BusinessSummary& business) {
  StateContainer* container = &container_;
  const std::string id = business.id;
  auto* view = new AsyncView<std::vector<CategoryInfo>>(
      [this, business](const std::vector<CategoryInfo>& categories) {
        return buildList(business, categories);
      },
      [container, id] { container->invalidate(categoriesProvider(id)); });
  view->follow(container_, categoriesProvider(id));
  QPushButton* fab = nullptr;
  if (BusinessPermissions::can(business, "accounts.manage")) {
    fab = new QPushButton(textFor(this, categoryTexts::newCategory));
    fab->setObjectName(QStringLiteral("category.new"));
    fab->setIcon(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary));
    connect(fab, &QPushButton::clicked, this, [this, id] {
      startDetached(ledgerLog(), "edit in categories screen", edit(id, std::nullopt));
    });
  }
  return new PageFrame(categoryTexts::title, view,
                       {.floatingActionButton = fab, .actions = {}, .router = &router_});
}

// Walks the categories once per section, income first, and keeps their given order within each.
// With two income categories and one expense category, the first pass adds two rows and the second
// adds one.
QWidget* CategoriesScreen::buildList(const BusinessSummary& business,
                                     const std::vector<CategoryInfo>& categories) {
  auto* list = new CardList;
  const bool manage = BusinessPermissions::can(business, "accounts.manage");
  for (const bool income : {true, false}) {
    list->add(
        sectionHeading(this, income ? texts::ledgerTypes::income : texts::ledgerTypes::expense));
    // Counts the rows of this section only, since the whole list may have entries while one
    // section has none.
    int shown = 0;
    for (const CategoryInfo& category : categories) {
      if (category.isIncome != income) continue;
      auto* row = new ListTile;
      row->setObjectName(QStringLiteral("category.") + qs(category.name));
      row->title()->setText(qs(category.name));
      QStringList facts;
      // The chart's codes are the program's numbers, shown in the reader's digits.
      if (category.ledgerAccountCode) {
        facts << isolateLtr(displayDigits(this, qs(*category.ledgerAccountCode)));
      }
      if (!category.isActive) facts << textFor(this, texts::administration::inactive);
      // An active category without an account code has no facts, and its row then gets no subtitle
      // at all.
      if (!facts.isEmpty()) row->setSubtitle(facts.join(partSeparator(this)));
      // Without the permission the row has neither the edit icon nor a click, so it does not look
      // as if it could be opened.
      if (manage) {
        row->addTrailing(lineIconLabel(LineGlyph::edit));
        row->setClickable(true);
        const std::string id = business.id;
        // The handler copies the category because the reference belongs to the value being drawn.
        // The copy also carries the row version that the save sends back.
        connect(row, &ListTile::activated, this, [this, id, category] {
          startDetached(ledgerLog(), "edit in categories screen", edit(id, category));
        });
      }
      list->add(row);
      ++shown;
    }
    if (shown == 0) {
      // An empty section still shows its (empty) card.
      auto* card = new RowsCard;
      card->setObjectName(income ? QStringLiteral("categories.income")
                                 : QStringLiteral("categories.expense"));
      card->setFixedHeight(24);
      list->add(card);
    }
  }
  return list;
}

namespace {

// Saves the category and has the list read again; a refusal is the caller's to show.
QCoro::Task<void> storeCategory(StateContainer* container, std::string businessId,
                                CategoryInput input) {
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  auto saving = ledger->saveCategory(businessId, std::move(input));
  // A refusal throws here and skips the invalidation, so the list is read again only after a save
  // that went through.
  co_await std::move(saving);
  container->invalidate(categoriesProvider(businessId));
}

}  // namespace

// Both parameters are values because the coroutine stays suspended for as long as the dialog is
// open, long after the click handler has returned. An empty existing means a new category.
QCoro::Task<void> CategoriesScreen::edit(std::string businessId,
                                         std::optional<CategoryInfo> existing) {
  StateContainer* container = &container_;
  auto* dialog = new DialogFrame(
      textFor(this, existing ? categoryTexts::edit : categoryTexts::newCategory), 360, this);
  dialog->setObjectName(QStringLiteral("categoryDialog"));
  auto* kindRow = new QWidget;
  auto* kindLayout = new QHBoxLayout(kindRow);
  kindLayout->setContentsMargins(0, 0, 0, 0);
  auto* kind = new QButtonGroup(dialog);
  int id = 0;
  for (const Text* label : {&texts::ledgerTypes::income, &texts::ledgerTypes::expense}) {
    auto* button = new QPushButton(textFor(this, *label));
    button->setCheckable(true);
    button->setAutoDefault(false);
    // The kind can be chosen only for a new category. For an existing one the buttons merely show
    // it.
    button->setEnabled(!existing);
    setStyleRole(button, "variant", QStringLiteral("outlined"));
    kind->addButton(button, id++);
    kindLayout->addWidget(button, 1);
  }
  // Id 0 is income and 1 is expense, as the labels were added. A new category starts as income,
  // and the save reads the kind back from the same ids.
  kind->button(existing && !existing->isIncome ? 1 : 0)->setChecked(true);
  dialog->column()->addWidget(kindRow);
  auto* name = new QLineEdit(existing ? qs(existing->name) : QString());
  const FieldRow nameField = addField(dialog->column(), textFor(this, texts::cashAccounts::name),
                                      name, QStringLiteral("category.name"));
  // Typing removes the error from the last attempt, so it does not stay beside a name that is
  // being corrected.
  connect(name, &QLineEdit::textChanged, dialog, [nameField] { nameField.setError(std::nullopt); });
  // Remains null for a new category, which has no such checkbox and is saved as active.
  QCheckBox* active = nullptr;
  if (existing) {
    active = new QCheckBox(textFor(this, categoryTexts::active));
    active->setObjectName(QStringLiteral("category.active"));
    active->setChecked(existing->isActive);
    dialog->column()->addWidget(active);
  }
  // The dialog stays open until the category is saved: a refusal is said over it, with what was
  // typed still there to correct.
  QPointer<DialogFrame> shown(dialog);
  // The save handler needs the binding, but addSaveButtons returns it only after it has received
  // the handler. The shared holder solves this: the handler copies the holder now and finds the
  // binding in it when pressed.
  auto busy = std::make_shared<QPointer<BusyActionBinding>>();
  *busy = addSaveButtons(dialog, QStringLiteral("category.save"), [=] {
    // Ignores a press when the dialog or its binding is gone, or while an earlier save is still
    // running.
    if (!shown || !*busy || (*busy)->busy()) return;
    const Validators validators(languageOf(shown));
    if (!nameField.setError(validators.required(name->text().toStdString()))) return;
    CategoryInput input;
    input.isIncome = kind->checkedId() == 0;
    input.name = name->text().toStdString();
    input.isActive = active == nullptr || active->isChecked();
    // The id marks the save as a change to a stored category, and the row version says which state
    // of it was edited. A new category sends neither.
    if (existing) {
      input.id = existing->id;
      input.rowVersion = existing->rowVersion;
    }
    // This lambda is a coroutine and captures nothing on purpose. Its closure is a temporary that
    // ends with this statement, while parameters are copied into the coroutine's frame and remain
    // valid after the wait.
    startDetached(ledgerLog(), "the category's save in categories screen",
                  [](QPointer<DialogFrame> dialog, QPointer<BusyActionBinding> binding,
                     StateContainer* container, std::string businessId,
                     CategoryInput input) -> QCoro::Task<void> {
                    auto running =
                        binding->run([container, businessId, input]() -> QCoro::Task<void> {
                          return storeCategory(container, businessId, input);
                        });
                    const bool saved = co_await std::move(running);
                    // The dialog may have been closed during the save, so the pointer is tested
                    // before it is accepted.
                    if (saved && dialog) dialog->accept();
                  }(shown, *busy, container, businessId, std::move(input)));
  });
  dialog->setFirstFocus(name);
  dialog->open();
  // Keeps this coroutine, and with it the parameters, until the dialog closes. The result is not
  // needed, because a successful save has already had the list read again and a cancelled dialog
  // changes nothing.
  const std::optional<int> result = co_await dialogResult(dialog);
  Q_UNUSED(result);
}

}  // namespace quenvar
