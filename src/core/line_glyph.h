// The names of the program's drawn line icons. The core names a picture without drawing it (the
// icon of a transaction type, ledger/ledger_display.h); ui/theme/line_icons.h draws them.
//
// Keeps: one enum for every screen. Refuses: nothing; it is only a list of names.
#pragma once

namespace quenvar {

enum class LineGlyph {
  // people and access
  person,          // a head and shoulders
  personAdd,       // a person with a plus
  personSearch,    // a person with a magnifying glass
  personRemove,    // a person with a minus
  group,           // two people
  badge,           // an identity card
  lock,            // a closed padlock
  lockOpen,        // a padlock with its shackle up
  phoneLock,       // a phone with a padlock on its screen
  fingerprint,     // the ridges of a finger
  password,        // three stars
  shield,          // a shield
  verifiedShield,  // a shield with a tick
  eye,             // an open eye
  eyeOff,          // an eye crossed out
  login,           // an arrow into a door (mirrored right to left)
  logout,          // an arrow out of a door (mirrored right to left)

  // actions
  add,            // a plus
  addCircle,      // a plus in a ring
  removeCircle,   // a minus in a ring
  edit,           // a pen
  editNote,       // lines of text and a pen
  deleteBin,      // a bin
  deleteForever,  // a bin with a cross
  search,         // a magnifying glass
  share,          // three joined dots
  print,          // a printer
  link,           // two chain links
  upload,         // an arrow up out of a tray
  unarchive,      // a box with an arrow up
  undo,           // an arrow turning back
  swap,           // two opposite arrows
  compare,        // two opposite arrows against bars
  tune,           // three sliders

  // finding one's way
  chevronForward,  // points to the end of the reading direction (mirrored right to left)
  chevronBack,     // points to the start of the reading direction (mirrored right to left)
  arrowBack,       // an arrow to the start of the reading direction (mirrored right to left)
  expandMore,      // a chevron pointing down

  // the business and its money
  storefront,      // a shop with an awning
  addBusiness,     // a small shop with a plus
  pointOfSale,     // a till
  receipt,         // a slip with a torn foot
  cart,            // a shopping cart
  payments,        // banknotes
  outbox,          // a tray with an arrow up
  wallet,          // a wallet
  savings,         // a money box
  arrowSouthWest,  // an arrow coming in
  arrowNorthEast,  // an arrow going out
  flag,            // a flag
  article,         // a page of text
  accountTree,     // boxes joined as a tree
  balance,         // scales
  category,        // four shapes
  inventory,       // a box with a lid
  shipping,        // a lorry
  dashboard,       // four tiles
  barChart,        // three bars
  settings,        // a cog wheel

  // things and places
  calendar,    // a calendar page
  history,     // a clock face
  server,      // two stacked server units
  cloudOff,    // a cloud crossed out
  cloudDone,   // a cloud with a tick
  globe,       // a globe
  computer,    // a laptop
  smartphone,  // a phone
  devices,     // a screen and a phone
  openBook,    // an open book
  bolt,        // a lightning bolt
  school,      // a graduation cap
  info,        // an i in a ring
  error,       // an exclamation mark in a ring
  theme,       // a half-filled circle
  textSize,    // the letters "Aa"
  digits,      // the digits "12"
  box,         // a closed parcel: goods
  handshake,   // two hands clasped: a service
  aeroplane,   // an aeroplane seen from above: travel
  briefcase,   // a briefcase: an office
  barcode,     // bars of a barcode between scanner corners
  listAdd,     // three lines of a list and a plus
  download,    // an arrow down into a tray
  folderOpen,  // an open folder
  save,        // a floppy disk
  chat,        // a speech bubble with lines of text
  warning,     // an exclamation mark in a triangle
  check,       // a tick
  close,       // a cross
  moreVert,    // three dots one above the other: a row's menu
  lightMode,   // a sun
  darkMode,    // a crescent moon
};

// How many glyphs there are (darkMode is the last).
inline constexpr int kLineGlyphCount = static_cast<int>(LineGlyph::darkMode) + 1;

}  // namespace quenvar
