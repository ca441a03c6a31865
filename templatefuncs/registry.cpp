/*
 * Assembles the template functions of all families into one library and derives from it the
 * restricted set that templates are given. The library is built once, on first use, and stays
 * constant; TxtFuncMap then selects from it by the names in the allow list. A new function
 * therefore needs two steps: registration by its family's Add function and an entry in the list.
 * With the first alone it exists in Library() but does not reach templates that use TxtFuncMap.
 */
#include "templatefuncs/internal.hpp"
#include "templatefuncs/templatefuncs.hpp"

namespace templatefuncs {

namespace {

// The names allowed in tvxctl's templates, by family. The library's other
// functions (hello, trimall, env, expandenv, getHostByName, push, mustPush)
// stay out, so that templates naming them fail to parse.
constexpr std::string_view kTxtAllowList[] = {
    // Dates and times.
    "ago",
    "date",
    "date_in_zone",
    "date_modify",
    "dateInZone",
    "dateModify",
    "duration",
    "durationRound",
    "htmlDate",
    "htmlDateInZone",
    "must_date_modify",
    "mustDateModify",
    "mustToDate",
    "now",
    "toDate",
    "unixEpoch",
    // Strings.
    "abbrev",
    "abbrevboth",
    "trunc",
    "trim",
    "upper",
    "lower",
    "title",
    "untitle",
    "substr",
    "repeat",
    "trimAll",
    "trimSuffix",
    "trimPrefix",
    "nospace",
    "initials",
    "randAlphaNum",
    "randAlpha",
    "randAscii",
    "randNumeric",
    "swapcase",
    "shuffle",
    "snakecase",
    "camelcase",
    "kebabcase",
    "wrap",
    "wrapWith",
    "contains",
    "hasPrefix",
    "hasSuffix",
    "quote",
    "squote",
    "cat",
    "indent",
    "nindent",
    "replace",
    "plural",
    "toString",
    "split",
    "splitList",
    "splitn",
    "toStrings",
    // Hashes and encodings.
    "sha1sum",
    "sha256sum",
    "adler32sum",
    "b64enc",
    "b64dec",
    "b32enc",
    "b32dec",
    // Numbers.
    "atoi",
    "int64",
    "int",
    "float64",
    "seq",
    "toDecimal",
    "until",
    "untilStep",
    "add1",
    "add",
    "sub",
    "div",
    "mod",
    "mul",
    "randInt",
    "add1f",
    "addf",
    "subf",
    "divf",
    "mulf",
    "biggest",
    "max",
    "min",
    "maxf",
    "minf",
    "ceil",
    "floor",
    "round",
    // Defaults and control.
    "default",
    "empty",
    "coalesce",
    "all",
    "any",
    "ternary",
    "fail",
    // JSON.
    "fromJson",
    "toJson",
    "toPrettyJson",
    "toRawJson",
    "mustFromJson",
    "mustToJson",
    "mustToPrettyJson",
    "mustToRawJson",
    // Types.
    "typeOf",
    "typeIs",
    "typeIsLike",
    "kindOf",
    "kindIs",
    "deepEqual",
    // Paths.
    "base",
    "dir",
    "clean",
    "ext",
    "isAbs",
    "osBase",
    "osClean",
    "osDir",
    "osExt",
    "osIsAbs",
    // Lists.
    "tuple",
    "list",
    "append",
    "mustAppend",
    "prepend",
    "mustPrepend",
    "first",
    "mustFirst",
    "rest",
    "mustRest",
    "last",
    "mustLast",
    "initial",
    "mustInitial",
    "reverse",
    "mustReverse",
    "uniq",
    "mustUniq",
    "without",
    "mustWithout",
    "has",
    "mustHas",
    "compact",
    "mustCompact",
    "slice",
    "mustSlice",
    "concat",
    "chunk",
    "mustChunk",
    "join",
    "sortAlpha",
    // Dictionaries.
    "dict",
    "get",
    "set",
    "unset",
    "hasKey",
    "pluck",
    "keys",
    "pick",
    "omit",
    "merge",
    "mergeOverwrite",
    "mustMerge",
    "mustMergeOverwrite",
    "values",
    "dig",
    "deepCopy",
    "mustDeepCopy",
    // Cryptography and randomness.
    "bcrypt",
    "htpasswd",
    "genPrivateKey",
    "derivePassword",
    "buildCustomCert",
    "genCA",
    "genCAWithKey",
    "genSelfSignedCert",
    "genSelfSignedCertWithKey",
    "genSignedCert",
    "genSignedCertWithKey",
    "encryptAES",
    "decryptAES",
    "randBytes",
    "uuidv4",
    // Semantic versions.
    "semver",
    "semverCompare",
    // Regular expressions.
    "regexMatch",
    "mustRegexMatch",
    "regexFindAll",
    "mustRegexFindAll",
    "regexFind",
    "mustRegexFind",
    "regexReplaceAll",
    "mustRegexReplaceAll",
    "regexReplaceAllLiteral",
    "mustRegexReplaceAllLiteral",
    "regexSplit",
    "mustRegexSplit",
    "regexQuoteMeta",
    // URLs.
    "urlParse",
    "urlJoin",
};

// Each family adds its entries to the same map, so this holds functions the allow list leaves out
// as well as those it admits. The path family, for example, contributes both "base" and "osBase",
// and the regex family both "regexFind" and "mustRegexFind".
base::tmpl::FuncMap MakeLibrary() {
  base::tmpl::FuncMap m;
  AddStringFuncs(m);
  AddNumberFuncs(m);
  AddDefaultFuncs(m);
  AddJsonFuncs(m);
  AddTypeFuncs(m);
  AddPathFuncs(m);
  AddListFuncs(m);
  AddDictFuncs(m);
  AddDateFuncs(m);
  AddEncodingFuncs(m);
  AddCryptoFuncs(m);
  AddSemverFuncs(m);
  AddRegexFuncs(m);
  AddUrlFuncs(m);
  AddSystemFuncs(m);
  return m;
}

}  // namespace

// Returns the full set, without the allow list applied; use TxtFuncMap for templates that must
// keep to it.
const base::tmpl::FuncMap& Library() {
  // Initialisation of a local static runs once even when several threads arrive together, and the
  // later calls return the same object. Being const, it can be shared by reference without a
  // caller altering it for the others.
  static const base::tmpl::FuncMap library = MakeLibrary();
  return library;
}

// The span views the static array, so it stays valid for the whole program. TxtFuncMap filters by
// this same array, so the reported names and the filter cannot drift apart.
std::span<const std::string_view> TxtAllowList() { return kTxtAllowList; }

// Returns a map by value, so a caller may add to its own copy without changing the library or what
// the next caller gets. The selection is made again on each call; code that parses many templates
// can keep one map and reuse it, as the oracle test does for its whole table.
base::tmpl::FuncMap TxtFuncMap() { return Library().Only(kTxtAllowList); }

}  // namespace templatefuncs
