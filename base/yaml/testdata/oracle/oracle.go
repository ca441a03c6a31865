// Command oracle prints what the reference YAML libraries make of the cases in
// emit_cases.json and read_cases.json; its output is kept as the golden files
// beside them, so that the tests need no Go toolchain.
//
//	cd base/yaml/testdata && GO111MODULE=off GOPATH=/usr/share/gocode go run ./oracle
package main

import (
	"encoding/json"
	"fmt"
	"math"
	"os"
	"sort"
	"strconv"
	"strings"

	yaml2 "gopkg.in/yaml.v2"
	yaml3 "gopkg.in/yaml.v3"
)

func must(err error) {
	if err != nil {
		panic(err)
	}
}

func floatText(f float64) string {
	return "float(" + strconv.FormatFloat(f, 'g', -1, 64) + ")"
}

// keyText turns a decoded map key into the text that a JSON conversion uses.
func keyText(k interface{}, v2 bool) (string, error) {
	switch x := k.(type) {
	case string:
		return x, nil
	case int:
		return strconv.Itoa(x), nil
	case int64:
		return strconv.FormatInt(x, 10), nil
	case bool:
		return strconv.FormatBool(x), nil
	case float64:
		if v2 {
			s := strconv.FormatFloat(x, 'g', -1, 32)
			switch s {
			case "+Inf":
				s = ".inf"
			case "-Inf":
				s = "-.inf"
			case "NaN":
				s = ".nan"
			}
			return s, nil
		}
	}
	if !v2 {
		return fmt.Sprint(k), nil
	}
	return "", fmt.Errorf("unsupported map key of type: %T", k)
}

func canon(v interface{}, v2 bool) (string, error) {
	switch x := v.(type) {
	case nil:
		return "null", nil
	case bool:
		return strconv.FormatBool(x), nil
	case int:
		return strconv.Itoa(x), nil
	case int64:
		return strconv.FormatInt(x, 10), nil
	case uint64:
		return strconv.FormatUint(x, 10), nil
	case float64:
		return floatText(x), nil
	case string:
		return strconv.Quote(x), nil
	case interface{ Format(string) string }:
		return "time.Time", nil
	case []interface{}:
		parts := []string{}
		for _, e := range x {
			s, err := canon(e, v2)
			if err != nil {
				return "", err
			}
			parts = append(parts, s)
		}
		return "[" + strings.Join(parts, ",") + "]", nil
	case map[string]interface{}:
		m := map[string]interface{}{}
		for k, e := range x {
			m[k] = e
		}
		return canonMap(m, v2)
	case map[interface{}]interface{}:
		m := map[string]interface{}{}
		for k, e := range x {
			ks, err := keyText(k, v2)
			if err != nil {
				return "", err
			}
			m[ks] = e
		}
		return canonMap(m, v2)
	}
	return "", fmt.Errorf("unexpected %T", v)
}

func canonMap(m map[string]interface{}, v2 bool) (string, error) {
	keys := []string{}
	for k := range m {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	parts := []string{}
	for _, k := range keys {
		s, err := canon(m[k], v2)
		if err != nil {
			return "", err
		}
		parts = append(parts, strconv.Quote(k)+":"+s)
	}
	return "{" + strings.Join(parts, ",") + "}", nil
}

func result(v interface{}, err error, v2 bool) string {
	if err != nil {
		return "error: " + err.Error()
	}
	s, err := canon(v, v2)
	if err != nil {
		return "error: " + err.Error()
	}
	return s
}

func main() {
	_ = math.Inf
	var emitCases []json.RawMessage
	in, err := os.ReadFile("emit_cases.json")
	must(err)
	must(json.Unmarshal(in, &emitCases))
	type emitOut struct {
		In  json.RawMessage `json:"in"`
		Out string          `json:"out"`
	}
	var emits []emitOut
	for _, c := range emitCases {
		var v interface{}
		must(yaml2.Unmarshal(c, &v))
		out, err := yaml2.Marshal(v)
		must(err)
		emits = append(emits, emitOut{c, string(out)})
	}
	b, err := json.MarshalIndent(emits, "", "  ")
	must(err)
	must(os.WriteFile("emit_golden.json", append(b, '\n'), 0o644))

	var readCases []string
	in, err = os.ReadFile("read_cases.json")
	must(err)
	must(json.Unmarshal(in, &readCases))
	type readOut struct {
		In  string `json:"in"`
		V11 string `json:"yaml11"`
		V12 string `json:"core"`
	}
	var reads []readOut
	for _, c := range readCases {
		var a, b interface{}
		errA := yaml2.Unmarshal([]byte(c), &a)
		errB := yaml3.Unmarshal([]byte(c), &b)
		reads = append(reads, readOut{c, result(a, errA, true), result(b, errB, false)})
	}
	b, err = json.MarshalIndent(reads, "", "  ")
	must(err)
	must(os.WriteFile("read_golden.json", append(b, '\n'), 0o644))
}
