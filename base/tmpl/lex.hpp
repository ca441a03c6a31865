// Cuts template text into tokens: text, delimiters, and the words of actions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base::tmpl {

enum class ItemType {
  kError,
  kBool,
  kChar,          // a printable ASCII character such as a comma
  kCharConstant,  // 'x'
  kComment,
  kComplex,  // 1+2i
  kAssign,   // =
  kDeclare,  // :=
  kEof,
  kField,       // .name
  kIdentifier,  // a function name
  kLeftDelim,
  kLeftParen,
  kNumber,
  kPipe,
  kRawString,
  kRightDelim,
  kRightParen,
  kSpace,
  kString,
  kText,
  kVariable,  // $ or $name
  // Keywords come after this marker.
  kKeyword,
  kBlock,
  kBreak,
  kContinue,
  kDot,
  kDefine,
  kElse,
  kEnd,
  kIf,
  kNil,
  kRange,
  kTemplate,
  kWith,
};

struct Item {
  ItemType type = ItemType::kEof;
  size_t pos = 0;   // byte offset in the text
  std::string val;  // the token's text, or the message of an error
  int line = 1;     // line of the token's start, counted from 1
};

// How an item appears in "unexpected %s" messages.
std::string ItemText(const Item& item);

class Lexer {
 public:
  explicit Lexer(std::string_view input) : input_(input) {}
  // The next item; after kEof or kError it keeps returning kEof.
  Item Next();

 private:
  enum class State { kText, kLeftDelim, kComment, kInsideAction, kRightDelim, kSpace, kDone };

  char32_t NextRune();
  char32_t Peek();
  void Backup();
  void Emit(ItemType t);
  void Ignore();
  void Error(std::string message);
  bool Accept(std::string_view valid);
  void AcceptRun(std::string_view valid);
  bool AtTerminator();
  bool AtRightDelim(bool& trim);
  bool ScanNumber();

  State LexText();
  State LexLeftDelim();
  State LexComment();
  State LexRightDelim();
  State LexInsideAction();
  State LexSpace();
  State LexIdentifier();
  State LexFieldOrVariable(ItemType t);
  State LexChar();
  State LexNumber();
  State LexQuote();
  State LexEscaped(char32_t close, ItemType type, std::string_view unterminated);
  State LexRawQuote();

  std::string_view input_;
  size_t start_ = 0;
  size_t pos_ = 0;
  size_t width_ = 0;
  int line_ = 1;
  int start_line_ = 1;
  int paren_depth_ = 0;
  State state_ = State::kText;
  bool have_item_ = false;
  Item item_;
};

}  // namespace base::tmpl
