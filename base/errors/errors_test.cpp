/*
 * Checks how errors are built, searched, printed and moved. The helpers at the top supply one
 * shared sentinel, kinds that each use a different optional hook, and small functions that fail on
 * odd numbers to drive the macros. The tests compare identity as well as text, since two errors
 * with equal messages are still different errors.
 */
#include "base/errors/errors.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

// Each call returns the same static object, so errors that wrap it can be found again by identity.
const Error& ErrNotFound() {
  static const Error e = NewError("object not found");
  return e;
}

// Declares no hooks: its type name comes from demangling, and Is can match it by identity alone.
struct NotFound {
  int code = 404;
};

// Matches any error that carries an ApiStatus with the same code.
struct ApiStatus {
  static constexpr std::string_view kTypeName = "*tarvex.ApiError";
  int code;
  bool Is(const Error& target) const {
    // Kind looks at the target's own node without walking its causes, and gives null for another
    // kind, which then does not match.
    const ApiStatus* other = target.Kind<ApiStatus>();
    return other && other->code == code;
  }
};

// A kind that holds its cause in the payload, as a command's exit error does.
struct Exit {
  std::optional<Error> err;
  int code = 1;
  // The pointer leads into this object. OfKind copies the error behind it into the causes before
  // moving the kind into its holder.
  const Error* Unwrap() const { return err ? &*err : nullptr; }
  std::string Message() const { return err ? err->Message() : "exit"; }
};

struct Several {
  std::vector<Error> errs;
  // Returning a list takes the looping branch of AppendKindCauses, which adds each error unless it
  // is already there.
  const std::vector<Error>& Unwrap() const { return errs; }
};

Result<int> Half(int v) {
  if (v % 2) return Fail(Errorf("odd value %d", v));
  return v / 2;
}

Result<int> Quarter(int v) {
  // Two on one line must not clash.
  // clang-format off
  ASSIGN_OR_RETURN(int h, Half(v)); ASSIGN_OR_RETURN(h, Half(h));
  // clang-format on
  return h;
}

Status CheckEven(int v) {
  TRY(Half(v));
  return Ok();
}

TEST(Errors, ErrorfWrapsEveryWrapVerb) {
  Error a = NewError("a"), b = NewError("b");
  // The type follows the number of %w directives that had an argument, while `causes` counts the
  // distinct errors among those arguments. So `%w` with 5 is a wrapError with no cause, and `%w`
  // with no argument stays a plain errorString.
  struct Case {
    Error err;
    std::string message, type;
    size_t causes;
  } cases[] = {
      {Errorf("failed to get an environment: %w", ErrNotFound()),
       "failed to get an environment: object not found", "*fmt.wrapError", 1},
      {Errorf("no wrap: %v", a), "no wrap: a", "*errors.errorString", 0},
      {Errorf("%w and %w", a, b), "a and b", "*fmt.wrapErrors", 2},
      {Errorf("%[2]w then %[1]w", a, b), "b then a", "*fmt.wrapErrors", 2},
      {Errorf("%[1]w %[1]w", a), "a a", "*fmt.wrapErrors", 1},
      {Errorf("bad: %w", 5), "bad: %!w(int=5)", "*fmt.wrapError", 0},
      {Errorf("bad: %w", std::optional<Error>()), "bad: %!w(<nil>)", "*fmt.wrapError", 0},
      {Errorf("mixed: %w %w", a, "x"), "mixed: a %!w(string=x)", "*fmt.wrapErrors", 1},
      {Errorf("missing: %w"), "missing: %!w(MISSING)", "*errors.errorString", 0},
      {Error::Wrapping("two", {a, b}), "two", "*fmt.wrapErrors", 2},
      {*Join({a, b}), "a\nb", "*errors.joinError", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.err.Message(), c.message);
    EXPECT_EQ(c.err.TypeName(), c.type) << c.message;
    // Goes through FormatArg, so the name that %T prints is checked against TypeName as well.
    EXPECT_EQ(Sprintf("%T", c.err), c.type) << c.message;
    EXPECT_EQ(c.err.Causes().size(), c.causes) << c.message;
  }
  // Causes keep argument order, whatever the order of the directives.
  Error swapped = Errorf("%[2]w then %[1]w", a, b);
  EXPECT_TRUE(swapped.Causes()[0].SameAs(a));
  EXPECT_TRUE(swapped.Causes()[1].SameAs(b));
  EXPECT_FALSE(Join({}));
}

TEST(Errors, IsWalksEveryBranchByIdentity) {
  Error a = NewError("a");
  Error deep = Errorf("outer: %w", Errorf("middle: %w", ErrNotFound()));
  EXPECT_TRUE(Is(deep, ErrNotFound()));
  EXPECT_TRUE(Is(ErrNotFound(), ErrNotFound()));
  EXPECT_FALSE(Is(deep, NewError("object not found")));  // same text, other error
  // %v copies only the text into the message, so there is no cause for Is to find.
  EXPECT_FALSE(Is(Errorf("flat: %v", ErrNotFound()), ErrNotFound()));
  EXPECT_TRUE(Is(Errorf("%w, %w", a, deep), ErrNotFound()));
  EXPECT_TRUE(Is(*Join({a, Errorf("x: %w", ErrNotFound())}), ErrNotFound()));
  EXPECT_FALSE(Is(*Join({a, NewError("b")}), ErrNotFound()));
}

TEST(Errors, KindsMatchAndCarryCauses) {
  Error api = Error::OfKind(ApiStatus{404}, "status 404");
  Error wrapped = Errorf("get: %w", api);
  // The kind's own rule: any ApiStatus with the same code.
  EXPECT_TRUE(Is(wrapped, Error::OfKind(ApiStatus{404}, "other text")));
  EXPECT_FALSE(Is(wrapped, Error::OfKind(ApiStatus{500}, "status 500")));
  EXPECT_EQ(Sprintf("%T", api), "*tarvex.ApiError");
  // Without kTypeName the name is the demangled C++ one, namespace included.
  EXPECT_EQ(Error::OfKind(NotFound{}, "x").TypeName(), "base::(anonymous namespace)::NotFound");

  // As finds the outermost payload, through joins too.
  Error inner = Error::OfKind(NotFound{1}, "inner");
  Error outer = Error::OfKind(NotFound{2}, "outer", {inner});
  ASSERT_NE(As<NotFound>(Errorf("ctx: %w", outer)), nullptr);
  EXPECT_EQ(As<NotFound>(Errorf("ctx: %w", outer))->code, 2);
  EXPECT_EQ(As<NotFound>(*Join({NewError("a"), inner}))->code, 1);
  // The pointer leads into the cause list of a temporary joined error, so it is used within the
  // same expression.
  EXPECT_EQ(AsError<NotFound>(*Join({NewError("a"), inner}))->Message(), "inner");
  EXPECT_EQ(As<ApiStatus>(outer), nullptr);

  // A cause held in the payload is unwrapped like any other.
  Error exit = Error::OfKind(Exit{Errorf("failed: %w", ErrNotFound()), 21});
  EXPECT_EQ(exit.Message(), "failed: object not found");
  EXPECT_TRUE(Is(exit, ErrNotFound()));
  EXPECT_EQ(As<Exit>(Errorf("top: %w", exit))->code, 21);
  // An Exit with no error returns null from Unwrap, which adds no cause.
  EXPECT_EQ(Error::OfKind(Exit{}).Causes().size(), 0u);
  // The explicit cause goes in first. Of the payload's two errors, "a" is then added and the
  // sentinel is skipped as already present.
  Error several = Error::OfKind(Several{{NewError("a"), ErrNotFound()}}, "several", {ErrNotFound()});
  EXPECT_EQ(several.Causes().size(), 2u);  // the cause given twice is kept once
  EXPECT_TRUE(Is(several, ErrNotFound()));
}

TEST(Errors, Formatting) {
  Error e = Errorf("ctx: %w", NewError("boom"));
  // In %8.3v the precision cuts the text to "ctx" and the width pads it with five spaces on the
  // left.
  EXPECT_EQ(Sprintf("%v|%s|%+v|%q|%8.3v|", e, e, e, e, e),
            "ctx: boom|ctx: boom|ctx: boom|\"ctx: boom\"|     ctx|");
  EXPECT_EQ(Sprintf("%#v", NewError("boom")), "&errors.errorString{s:\"boom\"}");
  EXPECT_EQ(Sprintf("%#v", e), "&fmt.wrapError{msg:\"ctx: boom\"}");
  EXPECT_EQ(Sprintf("%v|%T", std::optional<Error>(), std::optional<Error>()), "<nil>|<nil>");
  // A verb that does not suit an error prints the type name and the message inside the bad-verb
  // form.
  EXPECT_EQ(Sprintf("%d", NewError("x")), "%!d(*errors.errorString=x)");
}

TEST(Errors, MovedFromErrorStaysValid) {
  Error a = NewError("kept");
  // The move constructor copies the node pointer, so both names refer to one node afterwards.
  Error b = std::move(a);
  EXPECT_EQ(a.Message(), "kept");  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(a.SameAs(b));
  Result<int> r = Fail(NewError("held"));
  auto pass = [&]() -> Result<int> {
    // TRY binds to `r` itself and moves its error out. Since moving an Error copies it, `r` still
    // holds its message afterwards.
    TRY(r);
    return 0;
  };
  EXPECT_EQ(pass().error().Message(), "held");
  EXPECT_EQ(r.error().Message(), "held");
}

TEST(Errors, Macros) {
  // 8 is halved to 4 and then to 2.
  EXPECT_EQ(Quarter(8).value(), 2);
  // 6 becomes 3, so it is the second ASSIGN_OR_RETURN that returns the error.
  EXPECT_EQ(Quarter(6).error().Message(), "odd value 3");
  EXPECT_TRUE(CheckEven(2));
  EXPECT_EQ(CheckEven(3).error().Message(), "odd value 3");
}

}  // namespace
}  // namespace base
