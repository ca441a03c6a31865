// Prints what the reference formatting library produces for a table of
// formats and arguments, as the golden file that base/errors/fmt_golden_test
// reads. Regenerate with tools/oracles/fmt/run.sh (needs Debian's golang-go;
// the tests themselves do not).
//
// Line forms, fields separated by tabs:
//
//	S  FORMAT  ARG...  =>  OUTPUT                      Sprintf
//	E  FORMAT  ARG...  =>  MESSAGE  TYPE  CAUSES       Errorf
//
// The toolchain that Debian ships here predates errors that wrap several
// causes, so those rules are tested by hand in errors_test.
//
// FORMAT, OUTPUT and MESSAGE escape backslash, tab, newline and every byte
// outside printable ASCII as \\ \t \n \xHH. An ARG is KIND:VALUE with VALUE
// escaped the same way (and ',' as \x2c inside lists and maps):
//
//	nil  s:TEXT  b:true  i:N (int)  i64:N  i32:N  i8:N  u:N (uint)  u8:N  u64:N
//	f:FLOAT  f32:FLOAT  bytes:TEXT  err:TEXT  ls:A,B ([]string)
//	mss:K=V,K=V (map[string]string)  mis:N=V,N=V (map[int]string)
//	list:ARG,ARG ([]interface {})  msi:K=ARG,K=ARG (map[string]interface {})
//	rec:NAME,AGE (struct {Name string; Age int})  prec:NAME,AGE (its pointer)
package main

import (
	"errors"
	"fmt"
	"math"
	"os"
	"runtime"
	"strconv"
	"strings"
)

type rec struct {
	Name string
	Age  int
}

type tcase struct {
	mode   string
	format string
	args   []string
}

func S(format string, args ...string) tcase { return tcase{"S", format, args} }
func E(format string, args ...string) tcase { return tcase{"E", format, args} }

var cases = []tcase{
	// Strings.
	S("%s|%v|%q", "s:hello", "s:hello", "s:hello"),
	S("%5s|%-5s|%.2s|%5.1s|%05s", "s:ab", "s:ab", "s:abc", "s:abc", "s:ab"),
	S("%3s|%-4s|%.1s|", `s:\xc3\xa9t\xc3\xa9`, `s:\xc3\xa9`, `s:\xc3\xa9t`),
	S("%x|%X|% x|%#x|%# X|%.1x|%6x|%-6x|", "s:hi", "s:hi", "s:hi", "s:hi", "s:hi", "s:hi", "s:hi", "s:hi"),
	S("%x|%5x|%#x", "s:", "s:", "s:"),
	S("%q", `s:a"b\\c`),
	S("%q", `s:tab\there\nnl\r\x07\x08\x0c\x0b\x00\x1f\x7f`),
	S("%q", `s:\xc3\xa9\xe4\xb8\x96\xf0\x9f\x98\x80`),
	S("%q", `s:\xff\xc3(\xe2\x82\xf0\x9f\x98`),
	S("%q", `s:\xed\xa0\x80\xc0\xaf\xf4\x90\x80\x80\xef\xbf\xbd`),
	S("%q", `s:\xc2\xa0\xc2\xad\xe2\x80\x8b\xe2\x80\xa8\xef\xbb\xbf`),
	S("%q", `s:\xee\x80\x80\xf4\x8f\xbf\xbf\xcd\xb8\xcc\x81e\xcc\x81`),
	S("%q", `s:\xc2\x85\xe3\x80\x80\xe2\x80\x83 `),
	S("%+q|%#q|%#q|%#q", `s:\xc3\xa9x`, "s:plain", "s:has`tick", `s:tab\there`),
	S("%8q|%-8q|%.2q", "s:ab", "s:ab", "s:abc"),
	S("%#v|%T|%v", `s:a"b`, "s:x", "s:"),
	S("%d|%t|%c|%e|%5d", "s:x", "s:x", "s:x", "s:x", "s:ab"),
	// Integers.
	S("%d|%v|%+d|% d|%5d|%-5d|%05d|%+05d|%-05d|", "i:42", "i:42", "i:42", "i:42", "i:42", "i:42", "i:42", "i:42", "i:42"),
	S("%d|%+d|%05d|% 05d|%x|%X|%#x|%o|%b", "i:-42", "i:-42", "i:-42", "i:-42", "i:-255", "i:-255", "i:-255", "i:-8", "i:-5"),
	S("%x|%X|%#x|%#X|%#08x|%08x|%o|%#o|%O|%b|%#b", "i:255", "i:255", "i:255", "i:255", "i:255", "i:255", "i:8", "i:8", "i:8", "i:5", "i:5"),
	S("%.3d|%.0d|%5.0d|%08.3d|%.3x|%-8.3d|", "i:7", "i:0", "i:0", "i:7", "i:10", "i:7"),
	S("%c|%c|%c|%c|%q|%q|%+q|%q", "i:65", "i:233", "i:128512", "i:-1", "i:65", "i:39", "i:233", "i:10"),
	S("%U|%#U|%#U|%.6U|%U", "i:65", "i:233", "i:10", "i:65", "i:1114112"),
	S("%+v|%#v|%T|%v", "i:5", "i:5", "i:5", "i64:-9223372036854775808"),
	S("%v|%d|%x|%T", "u64:18446744073709551615", "u64:18446744073709551615", "u64:18446744073709551615", "u64:1"),
	S("%v|%#v|%T|%#v|%T|%T|%T|%T", "u:7", "u:255", "u:7", "u8:10", "u8:1", "i8:1", "i32:1", "i64:1"),
	S("%s|%t|%f|%e|%g", "i:1", "i:1", "i:1", "i:1", "i:1"),
	S("%c|%c|%5c|%-4q|%q|%q|%U|%x|%.5x|%#o|%O|%#b|%#x", "i:55296", "i:1114112", "i:65", "i:65", "i:55296", "i:1114112", "i:-1", "i:-10", "i:-10", "i:0", "i:0", "i:0", "i:0"),
	S("% d|%+ d|% x|%+x|%+o|%x", "i:-3", "i:3", "i:255", "i:255", "i:8", "i64:-9223372036854775808"),
	S("%05s|%5.3s|%.1s|%-10q|%010q|%#q|%+q", `s:\xc3\xa9`, `s:h\xc3\xa9llo`, `s:\xffab`, "s:ab", "s:ab", `s:\xc3\xa9`, `s:\x01\xc2\x85`),
	// Floats.
	S("%v|%v|%v|%v|%v|%v", "f:1", "f:1e6", "f:123456", "f:1e21", "f:1e20", "f:1234567"),
	S("%v|%v|%v|%v|%v|%v", "f:1e-5", "f:0.0001", "f:0.00012345", "f:2.5", "f:-0", "f:0"),
	S("%v|%v|%v|%v|%v", "f:0.30000000000000004", "f:1e100", "f:5e-324", "f:1.7976931348623157e308", "f:123456789"),
	S("%v|%v|%v|%+v|% v|%5v|%-5v|%05v", "f:NaN", "f:+Inf", "f:-Inf", "f:NaN", "f:NaN", "f:+Inf", "f:-Inf", "f:-Inf"),
	S("%f|%.2f|%.0f|%.0f|%.0f|%.2f|%.1f|%F", "f:3.14159", "f:3.14159", "f:0.5", "f:1.5", "f:2.5", "f:0.125", "f:0.05", "f:1"),
	S("%e|%E|%.2e|%.0e|%e|%e", "f:1234.5678", "f:1234.5678", "f:1234.5678", "f:5", "f:0", "f:1e-300"),
	S("%g|%G|%.3g|%.3g|%.3g|%.10g|%g|%.0g|%g", "f:1234.5678", "f:1e-10", "f:1234.5678", "f:100", "f:1e5", "f:1.5", "f:1e21", "f:123", "f:1e-7"),
	S("%8.3f|%-8.3f|%08.3f|%+.2f|% .2f|%+08.2f|%08.2f|%8.3f", "f:3.14159", "f:3.14159", "f:-3.14159", "f:2", "f:2", "f:2", "f:-2", "f:NaN"),
	S("%#g|%#.3g|%#v|%#e|%#.0f|%#.0e|%#g", "f:1", "f:1", "f:1", "f:1", "f:1", "f:1", "f:1e21"),
	S("%.3v|%10.4v|%+v|%#v|%T", "f:3.14159", "f:3.14159", "f:1.5", "f:1e6", "f:1"),
	S("%v|%v|%v|%T|%.2f", "f32:0.1", "f32:16777216", "f32:1e-7", "f32:1", "f32:0.1"),
	S("%d|%s|%x|%q|%c", "f:1.5", "f:1.5", "f:1.5", "f:1.5", "f:1.5"),
	S("%b|%x|%X|%x|%.2x|%x|%x|%#x|%.0x|%x", "f:1", "f:1", "f:-1.5", "f:0", "f:0.3333333333333333", "f:5e-324", "f32:0.1", "f:1", "f:1.5", "f:1e300"),
	S("%.20f|%.17g|%.0e|%.0e|%e|%6.2f|%g|%g|%.30e", "f:0.1", "f:0.1", "f:2.5", "f:3.5", "f:1e100", "f:-0", "f:100000", "f:1e-5", "f:1e-300"),
	S("%v|%v|%e|%b", "f32:0.3", "f32:3.4e38", "f32:1e-40", "f32:1"),
	// Booleans and nil.
	S("%v|%t|%5t|%-6t|%T|%#v", "b:true", "b:false", "b:true", "b:false", "b:true", "b:false"),
	S("%d|%s|%q", "b:true", "b:true", "b:false"),
	S("%v|%s|%d|%T|%q|%x|%7v|%#v", "nil", "nil", "nil", "nil", "nil", "nil", "nil", "nil"),
	// Byte slices.
	S("%v|%s|%x|%X|%q|%T|%#v|%d", "bytes:hi", "bytes:hi", "bytes:hi", "bytes:hi", "bytes:hi", "bytes:hi", "bytes:hi", "bytes:hi"),
	// Lists.
	S("%v|%s|%q|%x|%d|%T|%#v", "ls:a,b", "ls:a,b", "ls:a,b", "ls:a,b", "ls:a,b", "ls:a,b", "ls:a,b"),
	S("%3v|%-3v|%v|%T|%#v", "ls:a,b", "ls:a,b", "ls:", "ls:", "ls:"),
	S("%v|%s|%d|%#v|%T", "list:s:a,i:1,nil,b:true,f:1.5", "list:s:a,i:1,nil,b:true,f:1.5", "list:s:a,i:1,nil", "list:s:a,i:1,nil,b:true,f:1.5,u8:3", "list:"),
	S("%v|%#v", "list:ls:a\\x2cb,msi:k=i:1,err:boom", "list:ls:x"),
	S("%v|%+v|%q|%x", "list:err:boom,s:x", "list:err:boom", "list:err:boom", "list:err:ab"),
	S("%#v|%5v|%v|% x|%x", "list:bytes:hi", "bytes:hi", "list:bytes:hi", "ls:ab,c", "list:s:ab,i:255,f:1"),
	// Maps, sorted by key.
	S("%v|%#v|%T|%v|%T", "mss:b=2,a=1,c=3", "mss:b=2,a=1", "mss:a=1", "mss:", "mss:"),
	S("%v|%#v|%T", "msi:z=i:1,a=s:x,m=nil", "msi:z=i:1,a=s:x,m=nil,b=list:i:1\\x2ci:2", "msi:"),
	S("%v|%#v|%T|%d", "mis:10=c,2=b,1=a", "mis:2=b,1=a", "mis:1=a", "mis:1=a"),
	S("%q|%5v", "mss:a=x", "mss:a=x"),
	// Records.
	S("%v|%+v|%#v|%T|%s|%d", "rec:ann,3", "rec:ann,3", "rec:ann,3", "rec:ann,3", "rec:ann,3", "rec:ann,3"),
	S("%v|%+v|%#v|%T", "prec:bo,4", "prec:bo,4", "prec:bo,4", "prec:bo,4"),
	S("%v|%+v", "list:rec:a\\x2c1", "msi:r=rec:b\\x2c2"),
	// Errors.
	S("%v|%s|%+v|%q|%x|%T|%10v|%-6s|%.2s|", "err:boom", "err:boom", "err:boom", "err:boom", "err:boom", "err:boom", "err:boom", "err:boom", "err:boom"),
	S("%#v", "err:boom"),
	// Argument mistakes.
	S("%d %d", "i:1"),
	S("%d", "i:1", "i:2", "s:x", "nil"),
	S("x", "i:1"),
	S("%s", "err:e"),
	S("%s %s", "s:a"),
	S("%"),
	S("%-5"),
	S("abc%", "i:1"),
	S("%z|%!|%\xc3\xa9|%[", "i:1", "i:2", "i:3", "i:4"),
	S("%5.2%|%-%|%z"),
	S("%[2]d %[1]d", "i:1", "i:2"),
	S("%[3]d|%[0]d|%[x]d|%[1]d %d %d", "i:1", "i:2"),
	S("%[2]*[1]d|%[1]*d", "i:12", "i:5"),
	S("%*d|%-*d|%*d|%*d|", "i:5", "i:1", "i:5", "i:1", "i:-5", "i:1", "s:x", "i:1"),
	S("%.*f|%.*d|%*.*f|", "i:2", "f:3.14159", "i:-1", "i:5", "i:8", "i:3", "f:3.14159"),
	S("%*d", "u8:4", "i:1"),
	S("%*d", "i:10000000", "i:1"),
	S("%99999999999d", "i:1"),
	S("%.99999999999d", "i:1"),
	S("%10.d|%.s|", "i:0", "s:abc"),
	S("x", "err:e", "ls:a", "f:1.5"),
	S("%[1]*.[2]*[3]f|%[1]|%[1|%[]d|%[1]5d|%[2]d", "i:10", "i:2", "f:3.14159"),
	S("%.d|%.f|%5.v|%-+5d|%0-5d|%-05.1f|", "i:5", "f:2.5", "s:abc", "i:3", "i:3", "f:2.25"),
	S("%d|%v|%s", "list:", "msi:", "rec:\x2c0"),
	S("%v %v", "nil", "nil"),
	// Errorf.
	E("plain %d", "i:1"),
	E("failed to get an environment: %w", "err:object not found"),
	E("no wrap: %v", "err:a"),
	E("missing: %w"),
	E("quoted %q: %w", "s:x", "err:boom"),
	E("%[1]v: %[1]w", "err:boom"),
}

func unescape(s string) string {
	var b strings.Builder
	for i := 0; i < len(s); i++ {
		if s[i] != '\\' || i+1 >= len(s) {
			b.WriteByte(s[i])
			continue
		}
		i++
		switch s[i] {
		case 't':
			b.WriteByte('\t')
		case 'n':
			b.WriteByte('\n')
		case 'r':
			b.WriteByte('\r')
		case 'x':
			v, _ := strconv.ParseUint(s[i+1:i+3], 16, 8)
			b.WriteByte(byte(v))
			i += 2
		default:
			b.WriteByte(s[i])
		}
	}
	return b.String()
}

func escape(s string) string {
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

func split(s string, sep string) []string {
	if s == "" {
		return nil
	}
	return strings.Split(s, sep)
}

func must[T any](v T, err error) T {
	if err != nil {
		panic(err)
	}
	return v
}

func parseFloat(s string, bits int) float64 {
	if s == "-0" {
		return math.Copysign(0, -1)
	}
	return must(strconv.ParseFloat(s, bits))
}

func parseRec(v string) rec {
	parts := split(v, ",")
	return rec{unescape(parts[0]), int(must(strconv.Atoi(parts[1])))}
}

func arg(spec string) any {
	kind, v, _ := strings.Cut(spec, ":")
	switch kind {
	case "nil":
		return nil
	case "s":
		return unescape(v)
	case "b":
		return v == "true"
	case "i":
		return int(must(strconv.ParseInt(v, 10, 64)))
	case "i64":
		return must(strconv.ParseInt(v, 10, 64))
	case "i32":
		return int32(must(strconv.ParseInt(v, 10, 32)))
	case "i8":
		return int8(must(strconv.ParseInt(v, 10, 8)))
	case "u":
		return uint(must(strconv.ParseUint(v, 10, 64)))
	case "u8":
		return uint8(must(strconv.ParseUint(v, 10, 8)))
	case "u64":
		return must(strconv.ParseUint(v, 10, 64))
	case "f":
		return parseFloat(v, 64)
	case "f32":
		return float32(parseFloat(v, 32))
	case "bytes":
		return []byte(unescape(v))
	case "err":
		return errors.New(unescape(v))
	case "ls":
		out := []string{}
		for _, e := range split(v, ",") {
			out = append(out, unescape(e))
		}
		return out
	case "list":
		out := []any{}
		for _, e := range split(v, ",") {
			out = append(out, arg(unescape(e)))
		}
		return out
	case "mss":
		out := map[string]string{}
		for _, e := range split(v, ",") {
			k, val, _ := strings.Cut(e, "=")
			out[unescape(k)] = unescape(val)
		}
		return out
	case "mis":
		out := map[int]string{}
		for _, e := range split(v, ",") {
			k, val, _ := strings.Cut(e, "=")
			out[int(must(strconv.Atoi(k)))] = unescape(val)
		}
		return out
	case "msi":
		out := map[string]any{}
		for _, e := range split(v, ",") {
			k, val, _ := strings.Cut(e, "=")
			out[unescape(k)] = arg(unescape(val))
		}
		return out
	case "rec":
		return parseRec(v)
	case "prec":
		r := parseRec(v)
		return &r
	}
	panic("unknown argument kind " + kind)
}

func causes(err error) int {
	if errors.Unwrap(err) != nil {
		return 1
	}
	return 0
}

func main() {
	out := os.Stdout
	fmt.Fprintf(out, "# generated by tools/oracles/fmt (%s); do not edit\n", runtime.Version())
	for _, c := range cases {
		var args []any
		for _, a := range c.args {
			args = append(args, arg(a))
		}
		fields := append([]string{c.mode, escape(c.format)}, c.args...)
		fields = append(fields, "=>")
		switch c.mode {
		case "S":
			fields = append(fields, escape(fmt.Sprintf(c.format, args...)))
		case "E":
			err := fmt.Errorf(c.format, args...)
			fields = append(fields, escape(err.Error()), fmt.Sprintf("%T", err), strconv.Itoa(causes(err)))
		}
		fmt.Fprintln(out, strings.Join(fields, "\t"))
	}
}
