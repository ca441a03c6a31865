/*
 * Splits template text into items on demand, as a state machine. Next runs one state function
 * after another until one of them stores an item; each state consumes input and names the state to
 * follow. The range from start_ to pos_ is the pending token, which Emit turns into an item and
 * Ignore drops. NextRune counts lines as it reads, while code that moves pos_ directly must have
 * its newlines counted by Ignore or CountLines. An error ends the scan, and later calls give kEof.
 */
#include "base/tmpl/lex.hpp"

#include <algorithm>

#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"

namespace base::tmpl {

namespace {

// Lies above the highest Unicode code point, so it cannot be confused with a character of the
// input.
constexpr char32_t kEofRune = 0xFFFFFFFF;
constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";
constexpr std::string_view kLeftComment = "/*";
constexpr std::string_view kRightComment = "*/";
constexpr std::string_view kSpaceChars = " \t\r\n";

bool IsSpace(char32_t r) { return r == ' ' || r == '\t' || r == '\r' || r == '\n'; }

bool IsAlphaNumeric(char32_t r) {
  return r != kEofRune && (r == '_' || unicode::IsLetter(r) || unicode::IsDigit(r));
}

// The white space after the hyphen is required: "{{- 3}}" trims the text before it, while "{{-3}}"
// holds the number -3.
bool HasLeftTrimMarker(std::string_view s) { return s.size() >= 2 && s[0] == '-' && IsSpace(s[1]); }
bool HasRightTrimMarker(std::string_view s) { return s.size() >= 2 && IsSpace(s[0]) && s[1] == '-'; }

// Length of the white space at the end, or the whole size if there is nothing else: "ab \n" gives
// 4 - 1 - 1 = 2.
size_t RightTrimLength(std::string_view s) {
  size_t n = s.find_last_not_of(kSpaceChars);
  return n == std::string_view::npos ? s.size() : s.size() - n - 1;
}

size_t LeftTrimLength(std::string_view s) {
  size_t n = s.find_first_not_of(kSpaceChars);
  return n == std::string_view::npos ? s.size() : n;
}

int CountLines(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

std::string GoU(char32_t r) {
  // The %#U form: U+0041 'A'.
  static const char* hex = "0123456789ABCDEF";
  // Digits are produced lowest first, padded with zeros to four and then reversed: 0x3D gives
  // "D3", "D300" and finally "003D".
  std::string digits;
  uint32_t v = r;
  do {
    digits += hex[v & 0xF];
    v >>= 4;
  } while (v != 0);
  while (digits.size() < 4) digits += '0';
  std::string out = "U+" + std::string(digits.rbegin(), digits.rend());
  if (unicode::IsPrint(r)) {
    out += " '";
    unicode::AppendRune(out, r);
    out += "'";
  }
  return out;
}

ItemType KeywordType(std::string_view word) {
  if (word == ".") return ItemType::kDot;
  if (word == "block") return ItemType::kBlock;
  if (word == "break") return ItemType::kBreak;
  if (word == "continue") return ItemType::kContinue;
  if (word == "define") return ItemType::kDefine;
  if (word == "else") return ItemType::kElse;
  if (word == "end") return ItemType::kEnd;
  if (word == "if") return ItemType::kIf;
  if (word == "range") return ItemType::kRange;
  if (word == "nil") return ItemType::kNil;
  if (word == "template") return ItemType::kTemplate;
  if (word == "with") return ItemType::kWith;
  // kError here means "not a keyword"; LexIdentifier then tries the other kinds of word.
  return ItemType::kError;
}

}  // namespace

std::string ItemText(const Item& item) {
  if (item.type == ItemType::kEof) return "EOF";
  if (item.type == ItemType::kError) return item.val;
  // Relies on the enum order: the types after kKeyword are keywords and appear as <end> rather
  // than quoted.
  if (item.type > ItemType::kKeyword) return "<" + item.val + ">";
  // The limit counts bytes, but the cut below moves by whole characters, so it never splits one.
  if (item.val.size() > 10) {
    // %.10q: the quoted form of the first ten characters.
    std::string_view v = item.val;
    size_t i = 0;
    for (int n = 0; n < 10 && i < v.size(); ++n) i += unicode::DecodeRune(v.substr(i)).width;
    return QuoteString(v.substr(0, i)) + "...";
  }
  return QuoteString(item.val);
}

char32_t Lexer::NextRune() {
  if (pos_ >= input_.size()) {
    // A zero width makes a following Backup do nothing, so callers may back up after the end of
    // input too.
    width_ = 0;
    return kEofRune;
  }
  unicode::Decoded d = unicode::DecodeRune(input_.substr(pos_));
  width_ = d.width;
  pos_ += width_;
  if (d.rune == '\n') ++line_;
  return d.rune;
}

char32_t Lexer::Peek() {
  char32_t r = NextRune();
  Backup();
  return r;
}

// Undoes the latest NextRune, including its line count. Since width_ describes just that one
// character, a second call in a row would not step back over the one before it.
void Lexer::Backup() {
  pos_ -= width_;
  if (width_ == 1 && input_[pos_] == '\n') --line_;
}

// The item takes the line where the token began, not where it ended, so an error about a
// multi-line raw string points at its opening. The next token then starts at the current position.
void Lexer::Emit(ItemType t) {
  item_ = Item{t, start_, std::string(input_.substr(start_, pos_ - start_)), start_line_};
  have_item_ = true;
  start_ = pos_;
  start_line_ = line_;
}

// Counts the newlines of the dropped range itself, so it suits text skipped by moving pos_. After
// NextRune the same newlines would be counted twice.
void Lexer::Ignore() {
  line_ += CountLines(input_.substr(start_, pos_ - start_));
  start_ = pos_;
  start_line_ = line_;
}

void Lexer::Error(std::string message) {
  // The item carries the message instead of source text, with the position of the token that was
  // being read.
  item_ = Item{ItemType::kError, start_, std::move(message), start_line_};
  have_item_ = true;
  state_ = State::kDone;
}

bool Lexer::Accept(std::string_view valid) {
  char32_t r = NextRune();
  // The ASCII test must come before the cast: U+0130 cut down to a char would become '0' and be
  // taken for a digit.
  if (r != kEofRune && r < 0x80 && valid.find(static_cast<char>(r)) != std::string_view::npos) return true;
  Backup();
  return false;
}

void Lexer::AcceptRun(std::string_view valid) {
  while (Accept(valid)) {
  }
}

// Tells whether a word, field or variable may end here. Consumes nothing.
bool Lexer::AtTerminator() {
  char32_t r = Peek();
  if (IsSpace(r)) return true;
  switch (r) {
    case kEofRune:
    case '.':
    case ',':
    case '|':
    case ':':
    case ')':
    case '(':
      return true;
  }
  return input_.substr(pos_).starts_with(kRightDelim);
}

// Recognises both "}}" and the trimming form, white space, a hyphen and "}}". It only looks;
// `trim` tells the caller whether to skip two more bytes.
bool Lexer::AtRightDelim(bool& trim) {
  std::string_view rest = input_.substr(pos_);
  if (HasRightTrimMarker(rest) && rest.substr(2).starts_with(kRightDelim)) {
    trim = true;
    return true;
  }
  trim = false;
  return rest.starts_with(kRightDelim);
}

Item Lexer::Next() {
  // One state may store no item, as with a comment or text trimmed to nothing, so the loop goes on
  // until there is one.
  while (!have_item_) {
    switch (state_) {
      case State::kText:
        state_ = LexText();
        break;
      case State::kLeftDelim:
        state_ = LexLeftDelim();
        break;
      case State::kComment:
        state_ = LexComment();
        break;
      case State::kInsideAction:
        state_ = LexInsideAction();
        break;
      case State::kRightDelim:
        state_ = LexRightDelim();
        break;
      case State::kSpace:
        state_ = LexSpace();
        break;
      case State::kDone:
        // Reached again on each later call, so a caller can keep asking after the end.
        item_ = Item{ItemType::kEof, pos_, "", line_};
        have_item_ = true;
        break;
    }
    if (have_item_ && item_.type == ItemType::kError) state_ = State::kDone;
  }
  // Clearing the flag makes the next call run the machine again; the item itself is moved out to
  // the caller.
  have_item_ = false;
  return std::move(item_);
}

Lexer::State Lexer::LexText() {
  width_ = 0;
  size_t x = input_.find(kLeftDelim, pos_);
  if (x != std::string_view::npos) {
    pos_ = x;
    size_t trim = 0;
    // The trim marker belongs to the delimiter but acts on the text before it, so it has to be
    // checked before that text is emitted.
    if (HasLeftTrimMarker(input_.substr(pos_ + kLeftDelim.size()))) {
      trim = RightTrimLength(input_.substr(start_, pos_ - start_));
    }
    // Steps back over the trimmed space so that Emit leaves it out. For "ab  {{- x}}" the text
    // item is "ab"; the two spaces are then dropped by Ignore, which counts their newlines.
    pos_ -= trim;
    if (pos_ > start_) {
      // find skipped this text without NextRune, so its newlines are added before Emit sets the
      // starting line of the next token.
      line_ += CountLines(input_.substr(start_, pos_ - start_));
      Emit(ItemType::kText);
    }
    pos_ += trim;
    Ignore();
    return State::kLeftDelim;
  }
  pos_ = input_.size();
  if (pos_ > start_) {
    line_ += CountLines(input_.substr(start_, pos_ - start_));
    Emit(ItemType::kText);
    return State::kDone;
  }
  Emit(ItemType::kEof);
  return State::kDone;
}

Lexer::State Lexer::LexLeftDelim() {
  pos_ += kLeftDelim.size();
  bool trim = HasLeftTrimMarker(input_.substr(pos_));
  size_t after_marker = trim ? 2 : 0;
  // A comment is recognised only directly after the delimiter or its trim marker; no kLeftDelim is
  // emitted for it.
  if (input_.substr(pos_ + after_marker).starts_with(kLeftComment)) {
    pos_ += after_marker;
    Ignore();
    return State::kComment;
  }
  // Emitted before the marker is skipped, so the item's text is just "{{".
  Emit(ItemType::kLeftDelim);
  pos_ += after_marker;
  Ignore();
  // Parentheses are balanced within each action.
  paren_depth_ = 0;
  return State::kInsideAction;
}

Lexer::State Lexer::LexComment() {
  pos_ += kLeftComment.size();
  size_t x = input_.find(kRightComment, pos_);
  if (x == std::string_view::npos) {
    Error("unclosed comment");
    return State::kDone;
  }
  pos_ = x + kRightComment.size();
  bool trim = false;
  // Nothing but the closing delimiter, with or without a trim marker, may follow the comment.
  if (!AtRightDelim(trim)) {
    Error("comment ends before closing delimiter");
    return State::kDone;
  }
  if (trim) pos_ += 2;
  pos_ += kRightDelim.size();
  if (trim) pos_ += LeftTrimLength(input_.substr(pos_));
  // Drops the comment, its delimiter and any trimmed space in one range, which keeps the line
  // count right.
  Ignore();
  return State::kText;
}

Lexer::State Lexer::LexRightDelim() {
  bool trim = HasRightTrimMarker(input_.substr(pos_));
  if (trim) {
    pos_ += 2;
    // Moves the start past the white space and hyphen, so the item's text is just "}}".
    Ignore();
  }
  pos_ += kRightDelim.size();
  Emit(ItemType::kRightDelim);
  // The space after a trimming delimiter is dropped here, before LexText can take it as text.
  if (trim) {
    pos_ += LeftTrimLength(input_.substr(pos_));
    Ignore();
  }
  return State::kText;
}

Lexer::State Lexer::LexInsideAction() {
  bool trim = false;
  if (AtRightDelim(trim)) {
    // The delimiter is left unread for LexRightDelim; an open parenthesis at this point is an
    // error.
    if (paren_depth_ == 0) return State::kRightDelim;
    Error("unclosed left paren");
    return State::kDone;
  }
  char32_t r = NextRune();
  if (r == kEofRune) {
    Error("unclosed action");
    return State::kDone;
  }
  if (IsSpace(r)) {
    Backup();
    return State::kSpace;
  }
  switch (r) {
    case '=':
      Emit(ItemType::kAssign);
      return State::kInsideAction;
    case ':':
      if (NextRune() != '=') {
        Error("expected :=");
        return State::kDone;
      }
      Emit(ItemType::kDeclare);
      return State::kInsideAction;
    case '|':
      Emit(ItemType::kPipe);
      return State::kInsideAction;
    case '"':
      return LexQuote();
    case '`':
      return LexRawQuote();
    case '$':
      // A bare "$" is a variable by itself.
      if (AtTerminator()) {
        Emit(ItemType::kVariable);
        return State::kInsideAction;
      }
      return LexFieldOrVariable(ItemType::kVariable);
    case '\'':
      return LexChar();
    case '.':
      if (pos_ < input_.size()) {
        char c = input_[pos_];
        // A dot before a digit starts a number such as ".5"; before other characters it is a field
        // or the lone dot.
        if (c < '0' || c > '9') return LexFieldOrVariable(ItemType::kField);
      }
      Backup();
      return LexNumber();
    case '(':
      Emit(ItemType::kLeftParen);
      ++paren_depth_;
      return State::kInsideAction;
    case ')':
      if (paren_depth_ == 0) {
        Error("unexpected right paren");
        return State::kDone;
      }
      Emit(ItemType::kRightParen);
      --paren_depth_;
      return State::kInsideAction;
  }
  if (r == '+' || r == '-' || (r >= '0' && r <= '9')) {
    // The character goes back so that ScanNumber sees the sign or first digit, which decides the
    // base.
    Backup();
    return LexNumber();
  }
  if (IsAlphaNumeric(r)) {
    Backup();
    return LexIdentifier();
  }
  if (r < 0x80 && unicode::IsPrint(r)) {
    Emit(ItemType::kChar);
    return State::kInsideAction;
  }
  Error("unrecognized character in action: " + GoU(r));
  return State::kDone;
}

Lexer::State Lexer::LexSpace() {
  int spaces = 0;
  // On leaving the loop, width_ is that of the character after the run. The Backup below relies on
  // this: when that character is a hyphen, it steps back over one space.
  while (IsSpace(Peek())) {
    NextRune();
    ++spaces;
  }
  // A trim-marked right delimiter starts with a space: leave it to that state.
  std::string_view rest = input_.substr(pos_ - 1);
  if (HasRightTrimMarker(rest) && rest.substr(2).starts_with(kRightDelim)) {
    Backup();
    // With a single space nothing is left to emit. With "x  -}}" the first space becomes an item
    // and the second stays for the delimiter.
    if (spaces == 1) return State::kRightDelim;
  }
  Emit(ItemType::kSpace);
  return State::kInsideAction;
}

Lexer::State Lexer::LexIdentifier() {
  for (;;) {
    char32_t r = NextRune();
    if (IsAlphaNumeric(r)) continue;
    Backup();
    std::string_view word = input_.substr(start_, pos_ - start_);
    // A word must end at a terminator, so "a=1" fails on the equals sign instead of giving three
    // items.
    if (!AtTerminator()) {
      Error("bad character " + GoU(r));
      return State::kDone;
    }
    ItemType k = KeywordType(word);
    if (k != ItemType::kError && k > ItemType::kKeyword) {
      Emit(k);
    } else if (word[0] == '.') {
      Emit(ItemType::kField);
    } else if (word == "true" || word == "false") {
      Emit(ItemType::kBool);
    } else {
      Emit(ItemType::kIdentifier);
    }
    return State::kInsideAction;
  }
}

Lexer::State Lexer::LexFieldOrVariable(ItemType t) {
  if (AtTerminator()) {
    // A dot with no name after it is the current value itself, not a field.
    Emit(t == ItemType::kVariable ? ItemType::kVariable : ItemType::kDot);
    return State::kInsideAction;
  }
  char32_t r;
  for (;;) {
    r = NextRune();
    if (!IsAlphaNumeric(r)) {
      Backup();
      break;
    }
  }
  // r is still the character that stopped the loop, so the message names it: "$x=1" reports "bad
  // character U+003D '='".
  if (!AtTerminator()) {
    Error("bad character " + GoU(r));
    return State::kDone;
  }
  Emit(t);
  return State::kInsideAction;
}

Lexer::State Lexer::LexChar() {
  return LexEscaped('\'', ItemType::kCharConstant, "unterminated character constant");
}

// Takes the longest run that looks like a number without checking its value. The prefix selects
// the digit set: "0x1F" uses hex digits, where "e" is a digit and "p" starts the exponent.
// Underscores are accepted along with the digits.
bool Lexer::ScanNumber() {
  Accept("+-");
  constexpr std::string_view kDecimal = "0123456789_";
  constexpr std::string_view kHex = "0123456789abcdefABCDEF_";
  std::string_view digits = kDecimal;
  if (Accept("0")) {
    if (Accept("xX")) {
      digits = kHex;
    } else if (Accept("oO")) {
      digits = "01234567_";
    } else if (Accept("bB")) {
      digits = "01_";
    }
  }
  AcceptRun(digits);
  if (Accept(".")) AcceptRun(digits);
  if (digits == kDecimal && Accept("eE")) {
    Accept("+-");
    AcceptRun(kDecimal);
  }
  if (digits == kHex && Accept("pP")) {
    Accept("+-");
    AcceptRun(kDecimal);
  }
  Accept("i");
  if (IsAlphaNumeric(Peek())) {
    // Takes in the offending character so that the error text shows it: "3k" is reported whole.
    NextRune();
    return false;
  }
  return true;
}

Lexer::State Lexer::LexNumber() {
  if (!ScanNumber()) {
    Error("bad number syntax: " + QuoteString(input_.substr(start_, pos_ - start_)));
    return State::kDone;
  }
  char32_t sign = Peek();
  if (sign == '+' || sign == '-') {
    // A sign straight after a number can only begin an imaginary part: "1+2i" becomes one complex
    // item, while "1+2" is an error.
    if (!ScanNumber() || input_[pos_ - 1] != 'i') {
      Error("bad number syntax: " + QuoteString(input_.substr(start_, pos_ - start_)));
      return State::kDone;
    }
    Emit(ItemType::kComplex);
  } else {
    Emit(ItemType::kNumber);
  }
  return State::kInsideAction;
}

Lexer::State Lexer::LexQuote() { return LexEscaped('"', ItemType::kString, "unterminated quoted string"); }

// Scans up to `close`, skipping backslash escapes; the literal may not span lines.
Lexer::State Lexer::LexEscaped(char32_t close, ItemType type, std::string_view unterminated) {
  for (;;) {
    char32_t r = NextRune();
    if (r == '\\') {
      r = NextRune();
      // An escaped character is passed over, so an escaped closing quote does not end the literal.
      // A backslash before a newline or the end of input falls through to the error.
      if (r != kEofRune && r != '\n') continue;
    }
    if (r == kEofRune || r == '\n') {
      Error(std::string(unterminated));
      return State::kDone;
    }
    if (r == close) break;
  }
  Emit(type);
  return State::kInsideAction;
}

// Backslashes have no special role here and newlines are allowed; NextRune keeps the line count as
// they pass.
Lexer::State Lexer::LexRawQuote() {
  for (;;) {
    char32_t r = NextRune();
    if (r == kEofRune) {
      Error("unterminated raw quoted string");
      return State::kDone;
    }
    if (r == '`') break;
  }
  Emit(ItemType::kRawString);
  return State::kInsideAction;
}

}  // namespace base::tmpl
