// Prints what the reference template function library produces for a table
// of calls, as the golden file that templatefuncs/ext's tests read.
// Regenerate with tools/oracles/tfuncs2/run.sh (needs Debian's golang-go; the
// tests themselves do not).
//
// Line form, fields separated by tabs (texts escape backslash, tab, newline
// and bytes outside printable ASCII as \\ \t \n \xHH):
//
//	CASE  ARG...  =>  ok  OUTPUT
//	CASE  ARG...  =>  err  MESSAGE
//
// CASE names the function, or a view of its result (semver.fields prints
// Major|Minor|Patch|Prerelease|Metadata|Original|String). An ARG is a text,
// or i:N for an integer. A list prints as its elements quoted (%q) between
// brackets; a map as its keys and values "k=v" joined by "|" in key order.
// MESSAGE is the function's own failure text.
package main

import (
	"bytes"
	"crypto/aes"
	"crypto/cipher"
	"encoding/base64"
	"fmt"
	"os"
	"runtime"
	"sort"
	"strings"
	"text/template"

	"github.com/Masterminds/sprig"
)

func esc(s string) string {
	var b strings.Builder
	for i := 0; i < len(s); i++ {
		c := s[i]
		switch {
		case c == '\\':
			b.WriteString(`\\`)
		case c == '\t':
			b.WriteString(`\t`)
		case c == '\n':
			b.WriteString(`\n`)
		case c < 0x20 || c >= 0x7f:
			fmt.Fprintf(&b, `\x%02x`, c)
		default:
			b.WriteByte(c)
		}
	}
	return b.String()
}

type call struct {
	name string
	args []interface{}
}

func c(name string, args ...interface{}) call { return call{name, args} }

func show(v interface{}) string {
	switch x := v.(type) {
	case []string:
		parts := make([]string, len(x))
		for i, s := range x {
			parts[i] = fmt.Sprintf("%q", s)
		}
		return "[" + strings.Join(parts, " ") + "]"
	case map[string]interface{}:
		keys := make([]string, 0, len(x))
		for k := range x {
			keys = append(keys, k)
		}
		sort.Strings(keys)
		parts := make([]string, len(keys))
		for i, k := range keys {
			parts[i] = fmt.Sprintf("%s=%v", k, x[k])
		}
		return strings.Join(parts, "|")
	default:
		return fmt.Sprint(v)
	}
}

func run(cl call) (string, error) {
	data := map[string]interface{}{}
	refs := []string{}
	for i, a := range cl.args {
		key := fmt.Sprintf("a%d", i)
		data[key] = a
		refs = append(refs, "."+key)
	}
	fn := cl.name
	text := "{{ show (" + fn + " " + strings.Join(refs, " ") + ") }}"
	switch cl.name {
	case "semver.fields":
		text = `{{ $v := semver .a0 }}{{ $v.Major }}|{{ $v.Minor }}|{{ $v.Patch }}|{{ $v.Prerelease }}|{{ $v.Metadata }}|{{ $v.Original }}|{{ $v }}`
	case "semver.compare":
		text = `{{ (semver .a0).Compare (semver .a1) }}`
	case "urlJoin":
		text = `{{ urlJoin (dict "scheme" .a0 "host" .a1 "path" .a2 "query" .a3 "opaque" .a4 "fragment" .a5 "userinfo" .a6) }}`
	}
	funcs := sprig.TxtFuncMap()
	funcs["show"] = show
	t, err := template.New("t").Funcs(funcs).Parse(text)
	if err != nil {
		panic(err)
	}
	var out bytes.Buffer
	if err := t.Execute(&out, data); err != nil {
		msg := err.Error()
		marker := "error calling " + strings.SplitN(fn, ".", 2)[0] + ": "
		if i := strings.Index(msg, marker); i >= 0 {
			msg = msg[i+len(marker):]
		} else if i := strings.Index(msg, "error calling semver: "); i >= 0 {
			msg = msg[i+len("error calling semver: "):]
		}
		return "", fmt.Errorf("%s", msg)
	}
	return out.String(), nil
}

// AES-256-CBC as encryptAES does it, with a given vector instead of a random one.
func fixedCipher(password, plain, iv string) string {
	key := make([]byte, 32)
	copy(key, password)
	block, err := aes.NewCipher(key)
	if err != nil {
		panic(err)
	}
	content := []byte(plain)
	pad := aes.BlockSize - len(content)%aes.BlockSize
	content = append(content, bytes.Repeat([]byte{byte(pad)}, pad)...)
	out := make([]byte, aes.BlockSize+len(content))
	copy(out, iv[:aes.BlockSize])
	cipher.NewCBCEncrypter(block, out[:aes.BlockSize]).CryptBlocks(out[aes.BlockSize:], content)
	return base64.StdEncoding.EncodeToString(out)
}

func main() {
	calls := []call{
		c("sha1sum", ""), c("sha1sum", "hello"), c("sha256sum", "hello"), c("adler32sum", "hello"),
		c("adler32sum", strings.Repeat("\xff", 6000)), c("b64enc", ""), c("b64enc", "h"), c("b64enc", "he"),
		c("b64enc", "hello!\x00\xff"), c("b32enc", ""), c("b32enc", "h"), c("b32enc", "he"), c("b32enc", "hel"),
		c("b32enc", "hell"), c("b32enc", "hello"), c("b32enc", "hello world"),
		c("b64dec", "aGVsbG8="), c("b64dec", "aGVsbG8"), c("b64dec", "aGVs\nbG8="), c("b64dec", "aGVsbA=="),
		c("b64dec", "aGVsbA="), c("b64dec", "aGVsbA=x"), c("b64dec", "a"), c("b64dec", "ab"), c("b64dec", "abc"),
		c("b64dec", "abc="), c("b64dec", "ab=="), c("b64dec", "a==="), c("b64dec", "===="), c("b64dec", "ab!d"),
		c("b64dec", "aGVsbG8=\r\n"), c("b64dec", "aGVsbG8=aGVs"), c("b64dec", "aGVsbA==\n="), c("b64dec", ""),
		c("b64dec", "aGVsbA=\n\n="), c("b64dec", "not base64 at all"),
		c("b32dec", "NBSWY3DP"), c("b32dec", "NBSWY3D"), c("b32dec", "NBSWY==="), c("b32dec", "NBSWY3DPEB3W64TMMQ======"),
		c("b32dec", "NBSW\nY3DP"), c("b32dec", "NBSWY3D="), c("b32dec", "NB======"), c("b32dec", "N======="),
		c("b32dec", "NBS====="), c("b32dec", "NBSWY=x="), c("b32dec", "nbswy3dp"), c("b32dec", "NB====="),
		c("b32dec", "NBSWY3DPNB"), c("b32dec", ""), c("b32dec", "NB======NB"),

		c("regexMatch", "^[a-z]+\\d$", "abc1"), c("regexMatch", "a(", "a"), c("mustRegexMatch", "a(", "a"),
		c("regexFind", "a+", "baaab"), c("regexFind", "x", "abc"), c("regexFind", "a(", "a"), c("mustRegexFind", "a(", "a"),
		c("regexFindAll", "a.", "abacad", -1), c("regexFindAll", "a.", "abacad", 2), c("regexFindAll", "a.", "abacad", 0),
		c("regexFindAll", "a*", "baaac", -1), c("regexFindAll", "", "abc", -1), c("regexFindAll", "x*", "\xe4\xb8\x96x\xff", -1),
		c("regexFindAll", "\\b", "ab cd", -1), c("mustRegexFindAll", "[", "a", -1), c("regexFindAll", "[", "a", -1),
		c("regexReplaceAll", "a(x*)b", "-ab-axxb-", "${1}W"), c("regexReplaceAll", "a(x*)b", "-ab-axxb-", "$1W"),
		c("regexReplaceAll", "a(?P<mid>x*)b", "-ab-axxb-", "<$mid|${mid}|$$|$2|${x|$"),
		c("regexReplaceAll", "a*", "baaac", "-"), c("regexReplaceAll", "", "abc", "-"), c("regexReplaceAll", "b*", "abc", "X"),
		c("regexReplaceAll", "(a)(b)?", "ab a", "[$2$1${01}$1x$1_]"), c("regexReplaceAll", "(?P<n\xc3\xa9>a)", "a", "$n\xc3\xa9!"),
		c("regexReplaceAll", "(a)", "a", "$1\xc3\xa9!"), c("mustRegexReplaceAll", "*", "a", "b"),
		c("regexReplaceAllLiteral", "a(x*)b", "-ab-axxb-", "${1}W"), c("mustRegexReplaceAllLiteral", "a**", "a", "b"),
		c("regexSplit", "a", "banana", -1), c("regexSplit", "a", "banana", 2), c("regexSplit", "a", "banana", 0),
		c("regexSplit", "", "abc", -1), c("regexSplit", "x*", "axbc", -1), c("regexSplit", "a", "", -1),
		c("regexSplit", "", "", -1), c("regexSplit", "n", "banana", 1), c("regexSplit", "a$", "banana", -1),
		c("mustRegexSplit", "(?<x>a)", "a", -1), c("regexQuoteMeta", "1.5-2.0?[a]{b}(c)|^$\\*+ \xe4\xb8\x96"),
		c("mustRegexFind", "a{1001}", "a"), c("mustRegexFind", "\\8", "a"), c("mustRegexFind", "[z-a]", "a"),
		c("mustRegexFind", "[[:foo:]]", "a"), c("mustRegexFind", "(?P<>a)", "a"), c("mustRegexFind", "(?i", "a"),
		c("mustRegexFind", "a)", "a"), c("mustRegexFind", "a\\", "a"), c("mustRegexFind", "x{2}{3}", "a"),
		c("mustRegexFind", "\\pX", "a"), c("mustRegexFind", "(?P<a>x)(?P<a>y)", "a"), c("mustRegexFind", "\xff", "a"),
		c("mustRegexFind", "[a", "a"), c("mustRegexFind", "a{2,1}", "a"), c("mustRegexFind", "(?z)", "a"),

		c("semver.fields", "1.2"), c("semver.fields", "v1.2.3"), c("semver.fields", "1.2.3-beta.1+build.5"),
		c("semver.fields", "1.2.3-01"), c("semver.fields", "1.2.3-0a.01x"), c("semver.fields", "01.02.03"),
		c("semver.fields", "1.2.3.4"), c("semver.fields", "V1.2.3"), c("semver.fields", "1.2.3-"),
		c("semver.fields", "99999999999999999999.0.0"), c("semver.fields", ""), c("semver.fields", "1"),
		c("semver.compare", "1.2.3", "1.2.3+x"), c("semver.compare", "1.2.3-alpha", "1.2.3"),
		c("semver.compare", "1.2.3-alpha.1", "1.2.3-alpha.beta"), c("semver.compare", "1.2.3-alpha.10", "1.2.3-alpha.9"),
		c("semver.compare", "1.2.3-alpha", "1.2.3-alpha.1"), c("semver.compare", "2.0.0", "10.0.0"),
	}
	type sc struct{ c, v string }
	constraints := []sc{
		{"^1.2", "1.9.0"}, {"^1.2", "2.0.0"}, {"~1.2.3", "1.2.9"}, {"~1.2.3", "1.3.0"}, {">= 1.0", "1.1.0-beta"},
		{">=1.1.0-alpha", "1.1.0-beta"}, {"", "1.0.0"}, {"*", "1.0.0"}, {"*", "1.0.0-alpha"}, {"1.2.x", "1.2.7"},
		{"1.2.x", "1.3.0"}, {"1.2", "1.2.5"}, {"=1.2.3", "1.2.3"}, {"1.2.3", "1.2.4"}, {"!=1.2.3", "1.2.4"},
		{"!=1.2.3", "1.2.3"}, {"!=1.2.x", "1.2.5"}, {"!=1.2.x", "1.3.0"}, {"!=1.x", "1.9.9"}, {"!=1.x", "2.0.0"},
		{"> 1.2", "1.2.9"}, {"> 1.2", "1.3.0"}, {">1", "1.9.0"}, {">1", "2.0.0"}, {">1.2.3", "1.2.4"},
		{"<= 1.2", "1.2.99"}, {"<= 1.2", "1.3.0"}, {"<=1", "1.99.0"}, {"<1.2", "1.1.9"}, {"<1.2", "1.2.0"},
		{"=>1.2", "1.2.0"}, {"=<1.2.3", "1.2.3"}, {"~>1.2", "1.2.9"}, {"~1", "1.9.0"}, {"~1", "2.0.0"},
		{"~0.0.0", "5.0.0"}, {"^0.2.3", "0.2.9"}, {"^0.2.3", "0.3.0"}, {"^0.0.3", "0.0.3"}, {"^0.0.3", "0.0.4"},
		{"^0.0", "0.0.9"}, {"^0.0", "0.1.0"}, {"^0", "0.9.0"}, {"^0", "1.0.0"}, {"^0.x", "0.5.0"},
		{"1.2 - 1.4.5", "1.3.0"}, {"1.2 - 1.4.5", "1.4.6"}, {"1.2 - 1.4.5", "1.2.0"}, {">1.0 <2.0", "1.5.0"},
		{">1.0, <2.0", "2.5.0"}, {"<1.0 || >2.0", "2.5.0"}, {"<1.0 || >2.0", "1.5.0"}, {">=1.0,<2.0 || 3.x", "3.1.0"},
		{"^1.2.3-beta", "1.2.3-beta.2"}, {"^1.2.3-beta", "1.3.0-beta"}, {"~1.2.3-beta", "1.2.4"},
		{"1.2.x-beta", "1.2.3-beta"}, {"foo", "1.0.0"}, {">=1.0 ||", "1.0.0"}, {"1.x.3", "1.2.3"}, {"1x", "1.0.0"},
		{">=v1.0", "v1.2.0"}, {"> 1.0 - 2.0", "1.5.0"}, {"1.0 , 2.0", "1.0.0"}, {"1.0,,2.0", "1.0.0"},
		{">=1.0", "not.a.version"}, {"1|2", "1.0.0"}, {"99999999999999999999", "1.0.0"}, {"^1.x.x", "1.5.0"},
		{" >= 1.2 ", "1.3.0"}, {">=1.2.3+build", "1.2.3"}, {"=1.2.3-beta", "1.2.3-beta"}, {"<1.2.3-beta", "1.2.3-alpha"},
		{"<2.0.0", "2.0.0-beta"}, {">=1.0 <1.0", "1.0.0"}, {"1.2.3 1.2.4", "1.2.3"},
		{"1.2.3 || ", "1.2.3"}, {" foo || 1.2.3", "1.2.3"},
	}
	for _, s := range constraints {
		calls = append(calls, c("semverCompare", s.c, s.v))
	}
	calls = append(calls,
		c("urlParse", "https://user:pa%20ss@example.com:8443/a%20b/c?x=1&y=%20#frag%20x"),
		c("urlParse", "http://[::1]:80/p"), c("urlParse", "mailto:joe@example.com"), c("urlParse", "/rel/path?q"),
		c("urlParse", "http://host"), c("urlParse", "http:opaque/x"), c("urlParse", "HTTP://Host/"),
		c("urlParse", "http://user@host/"), c("urlParse", "http://:pw@host/"), c("urlParse", "http://host:port/"),
		c("urlParse", "http://a b/"), c("urlParse", "%zz"), c("urlParse", ":foo"), c("urlParse", ""),
		c("urlParse", "http://host/a%2Fb"), c("urlParse", "//host/p"),
		c("urlParse", "http://caf%C3%A9.com/"), c("urlParse", "http://a%25b:80/"), c("urlParse", "http://h%41/"),
		c("urlParse", "http://[fe80::1%25en0]:8080/"), c("urlParse", "http://h/\x01"), c("urlParse", "http://h%zz/"),
		c("urlJoin", "https", "example.com:8443", "/a b/c", "x=1", "", "frag x", "user:pa ss"),
		c("urlJoin", "", "", "a:b/c", "", "", "", ""), c("urlJoin", "mailto", "", "", "", "joe@example.com", "", ""),
		c("urlJoin", "http", "h", "p!*'()", "", "", "f!*'()/?#", ""), c("urlJoin", "", "", "", "", "", "", ""),
		c("urlJoin", "http", "", "/x", "", "", "", ""), c("urlJoin", "", "h", "x", "", "", "", ""),
		c("urlJoin", "http", "h", "", "q", "", "", "a@b:c:d"), c("urlJoin", "http", "h", "", "", "", "", "a%zz"),
		c("urlJoin", "http", "h", "", "", "", "", "a b/c"), c("urlJoin", "http", "h", "", "", "", "", "a/b"),
		c("urlJoin", "http", "h", "", "", "", "", "a?b"), c("urlJoin", "http", "h", "", "", "", "", "a#b"),
		c("urlJoin", "http", "h", "", "", "", "", "u:p@x"), c("urlJoin", "http", "h", "", "", "", "", "u\x01"),
		c("htpasswd", "a:b", "pw"), c("genPrivateKey", "foo"),
		c("derivePassword", uint32(1), "long", "banana colored duckling", "Robert Lee Mitchell", "masterpasswordapp.com"),
		c("derivePassword", uint32(1), "maximum", "banana colored duckling", "Robert Lee Mitchell", "masterpasswordapp.com"),
		c("derivePassword", uint32(1), "medium", "banana colored duckling", "Robert Lee Mitchell", "masterpasswordapp.com"),
		c("derivePassword", uint32(1), "short", "banana colored duckling", "Robert Lee Mitchell", "masterpasswordapp.com"),
		c("derivePassword", uint32(1), "basic", "banana colored duckling", "Robert Lee Mitchell", "masterpasswordapp.com"),
		c("derivePassword", uint32(1), "pin", "banana colored duckling", "Robert Lee Mitchell", "masterpasswordapp.com"),
		c("derivePassword", uint32(4294967295), "long", "banana colored duckling", "Robert Lee Mitchell", "masterpasswordapp.com"),
		c("derivePassword", uint32(1), "long", "banana colored duckling", "\xe2\x9b\x84", "masterpasswordapp.com"),
		c("derivePassword", uint32(1), "name", "banana colored duckling", "Robert Lee Mitchell", "masterpasswordapp.com"),
		c("decryptAES", "secret", fixedCipher("secret", "hello world", "this is a 16 byte IV")),
		c("decryptAES", "a password that is longer than thirty-two bytes", fixedCipher("a password that is longer than thirty-two bytes", "exactly sixteen!", "0123456789abcdef")),
		c("decryptAES", "", fixedCipher("", "", "0123456789abcdef")),
		c("buildCustomCert", "not base64", "eA=="), c("buildCustomCert", "eA==", "not base64"),
		c("buildCustomCert", "eA==", "eA=="),
	)
	fmt.Printf("# generated by tools/oracles/tfuncs2 (%s); do not edit\n", runtime.Version())
	for _, cl := range calls {
		fields := []string{cl.name}
		for _, a := range cl.args {
			switch x := a.(type) {
			case int:
				fields = append(fields, fmt.Sprintf("i:%d", x))
			case uint32:
				fields = append(fields, fmt.Sprintf("i:%d", x))
			default:
				fields = append(fields, esc(fmt.Sprint(x)))
			}
		}
		out, err := run(cl)
		if err != nil {
			fields = append(fields, "=>", "err", esc(err.Error()))
		} else {
			fields = append(fields, "=>", "ok", esc(out))
		}
		fmt.Fprintln(os.Stdout, strings.Join(fields, "\t"))
	}
}
