// Command oracle prints what the reference HTML template engine produces for
// the table of templates in cases.json, and writes golden.json; the C++ test
// of the HTML mode compares against that file, so CI needs no Go.
//
// Run: GO111MODULE=off GOPATH=/usr/share/gocode HOME=$(mktemp -d) go run main.go
package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"html/template"
	"os"
	"strings"

	"github.com/Masterminds/sprig"
)

type testCase struct {
	Name     string           `json:"name"`
	Template string           `json:"template"`
	Data     *json.RawMessage `json:"data"`
}

type table struct {
	DefaultData json.RawMessage `json:"default_data"`
	Cases       []testCase      `json:"cases"`
}

type result struct {
	Output *string `json:"output,omitempty"`
	Error  *string `json:"error,omitempty"`
}

// Numbers written without a fraction or exponent become int, others float64.
func convert(v interface{}) interface{} {
	switch t := v.(type) {
	case json.Number:
		s := string(t)
		if !strings.ContainsAny(s, ".eE") {
			if i, err := t.Int64(); err == nil {
				return int(i)
			}
		}
		f, _ := t.Float64()
		return f
	case map[string]interface{}:
		for k, e := range t {
			t[k] = convert(e)
		}
		return t
	case []interface{}:
		for i, e := range t {
			t[i] = convert(e)
		}
		return t
	}
	return v
}

func funcs() template.FuncMap {
	m := template.FuncMap(sprig.FuncMap())
	m["toRawJsonJs"] = func(v interface{}) template.JS {
		b, err := json.Marshal(v)
		if err != nil {
			return ""
		}
		return template.JS(b)
	}
	return m
}

func run(c testCase, defaultData json.RawMessage) (res result) {
	defer func() {
		if r := recover(); r != nil {
			s := fmt.Sprintf("panic: %v", r)
			res = result{Error: &s}
		}
	}()
	var data interface{}
	raw := defaultData
	if c.Data != nil {
		raw = *c.Data
	}
	dec := json.NewDecoder(bytes.NewReader(raw))
	dec.UseNumber()
	if err := dec.Decode(&data); err != nil {
		panic(err)
	}
	data = convert(data)
	t, err := template.New("page").Funcs(funcs()).Parse(c.Template)
	if err != nil {
		s := err.Error()
		return result{Error: &s}
	}
	var buf bytes.Buffer
	if err := t.Execute(&buf, data); err != nil {
		s := err.Error()
		return result{Error: &s}
	}
	s := buf.String()
	return result{Output: &s}
}

func main() {
	raw, err := os.ReadFile("cases.json")
	if err != nil {
		panic(err)
	}
	var tab table
	if err := json.Unmarshal(raw, &tab); err != nil {
		panic(err)
	}
	out := map[string]result{}
	for _, c := range tab.Cases {
		out[c.Name] = run(c, tab.DefaultData)
	}
	b, err := json.MarshalIndent(out, "", " ")
	if err != nil {
		panic(err)
	}
	if err := os.WriteFile("golden.json", append(b, '\n'), 0o644); err != nil {
		panic(err)
	}
}
