// Command oracle prints what the reference template engine and function
// library produce for a table of templates. It reads cases.json and writes
// golden.json; the C++ tests compare against that file, so CI needs no Go.
//
// Run: GO111MODULE=off GOPATH=/usr/share/gocode HOME=$(mktemp -d) go run main.go
//
// With -bench FILE it instead times parsing and executing the template FILE
// against the benchmark's data (bench/tmpl_bench.cpp builds the same) and
// prints the nanoseconds per run.
package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"os"
	"strconv"
	"strings"
	"text/template"
	"time"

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
	if len(raw) > 0 {
		dec := json.NewDecoder(bytes.NewReader(raw))
		dec.UseNumber()
		if err := dec.Decode(&data); err != nil {
			panic(err)
		}
		data = convert(data)
	}
	t, err := template.New("t").Funcs(sprig.TxtFuncMap()).Parse(c.Template)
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

func benchData() map[string]interface{} {
	items := make([]interface{}, 0, 1000)
	for i := 0; i < 1000; i++ {
		items = append(items, map[string]interface{}{
			"name":    "item-" + strconv.Itoa(i) + "-ServiceName",
			"enabled": i%3 != 0,
			"weight":  float64(i) * 0.25,
			"tags":    []interface{}{"a", "b", "c"},
		})
	}
	return map[string]interface{}{
		"resource": map[string]interface{}{
			"name":     "My-Service-Name",
			"labels":   map[string]interface{}{"app": "x", "team": "y"},
			"replicas": 3,
		},
		"items": items,
	}
}

func bench(file string) {
	raw, err := os.ReadFile(file)
	if err != nil {
		panic(err)
	}
	text := string(raw)
	data := benchData()
	runs := 0
	start := time.Now()
	for time.Since(start) < 2*time.Second {
		t, err := template.New("resource").Funcs(sprig.TxtFuncMap()).Parse(text)
		if err != nil {
			panic(err)
		}
		var buf bytes.Buffer
		if err := t.Execute(&buf, data); err != nil {
			panic(err)
		}
		runs++
	}
	fmt.Printf("%.0f\n", float64(time.Since(start).Nanoseconds())/float64(runs))
}

func main() {
	if len(os.Args) == 3 && os.Args[1] == "-bench" {
		bench(os.Args[2])
		return
	}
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
		if _, dup := out[c.Name]; dup {
			panic("duplicate case " + c.Name)
		}
		out[c.Name] = run(c, tab.DefaultData)
	}
	b, err := json.MarshalIndent(out, "", "  ")
	if err != nil {
		panic(err)
	}
	if err := os.WriteFile("golden.json", append(b, '\n'), 0o644); err != nil {
		panic(err)
	}
}
