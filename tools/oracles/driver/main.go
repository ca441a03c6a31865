// Command oracle runs resource-definition templates the way the template
// driver does, with the reference template engine, function library and YAML
// reader, and prints each case's outputs as YAML. It reads cases.json and
// writes golden.json; the C++ tests compare against that file, so CI needs
// no Go.
//
// Run: GO111MODULE=off GOPATH=/usr/share/gocode HOME=$(mktemp -d) go run main.go
//
// With -bench FILE it renders the one case in FILE (same format as a case of
// cases.json) once and prints its YAML, for bench/resources/run.sh.
package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"os"
	"regexp"
	"sort"
	"strings"
	"text/template"

	"github.com/Masterminds/sprig"
	yaml "gopkg.in/yaml.v2"
)

type testCase struct {
	Name     string                 `json:"name"`
	ID       string                 `json:"id"`
	Type     string                 `json:"type"`
	Resource map[string]interface{} `json:"resource"`
	Values   map[string]interface{} `json:"values"`
	Secrets  map[string]interface{} `json:"secrets"`
	Cookie   interface{}            `json:"cookie"`
}

type result struct {
	YAML  *string `json:"yaml,omitempty"`
	Error *string `json:"error,omitempty"`
}

var identRe = regexp.MustCompile(`^[a-zA-Z_$][0-9a-zA-Z_$]*$`)

func segment(key string) string {
	if identRe.MatchString(key) {
		return "." + key
	}
	return `["` + strings.ReplaceAll(key, `"`, `\"`) + `"]`
}

// Keys become text and numbers float64, as a JSON round trip makes them.
func normalize(v interface{}) interface{} {
	switch t := v.(type) {
	case map[interface{}]interface{}:
		m := map[string]interface{}{}
		for k, e := range t {
			m[fmt.Sprint(k)] = normalize(e)
		}
		return m
	case []interface{}:
		for i, e := range t {
			t[i] = normalize(e)
		}
		return t
	}
	return v
}

func jsonRoundTrip(v interface{}) interface{} {
	b, err := json.Marshal(v)
	if err != nil {
		panic(err)
	}
	var out interface{}
	if err := json.Unmarshal(b, &out); err != nil {
		panic(err)
	}
	return out
}

func processTemplate(text string, ctx map[string]interface{}, path string) (interface{}, error) {
	t, err := template.New(path).Funcs(sprig.TxtFuncMap()).Parse(text)
	if err != nil {
		return nil, fmt.Errorf("error parsing %w", err)
	}
	var buf bytes.Buffer
	if err := t.Execute(&buf, ctx); err != nil {
		return nil, fmt.Errorf("error executing %w", err)
	}
	var v interface{}
	if err := yaml.Unmarshal(buf.Bytes(), &v); err != nil {
		if buf.String() == text {
			return text, nil
		}
		return nil, fmt.Errorf("generated template %s was not valid YAML: %w", path, err)
	}
	return jsonRoundTrip(normalize(v)), nil
}

func processInput(tree interface{}, ctx map[string]interface{}, path string) (interface{}, error) {
	switch t := tree.(type) {
	case string:
		return processTemplate(t, ctx, path)
	case []interface{}:
		out := []interface{}{}
		for i, e := range t {
			r, err := processInput(e, ctx, fmt.Sprintf("%s[%d]", path, i))
			if err != nil {
				return nil, err
			}
			out = append(out, r)
		}
		return out, nil
	case map[string]interface{}:
		keys := make([]string, 0, len(t))
		for k := range t {
			keys = append(keys, k)
		}
		sort.Strings(keys)
		out := map[string]interface{}{}
		for _, k := range keys {
			r, err := processInput(t[k], ctx, path+segment(k))
			if err != nil {
				return nil, err
			}
			out[k] = r
		}
		return out, nil
	}
	return tree, nil
}

func kind(v interface{}) string {
	switch v.(type) {
	case nil:
		return "null"
	case bool:
		return "boolean"
	case float64:
		return "number"
	case map[string]interface{}:
		return "object"
	case []interface{}:
		return "array"
	case string:
		return "string"
	}
	return fmt.Sprintf("%T", v)
}

func clone(m map[string]interface{}) map[string]interface{} {
	out := map[string]interface{}{}
	for k, v := range m {
		if k != "template" {
			out[k] = v
		}
	}
	return out
}

func templates(m map[string]interface{}) map[string]interface{} {
	t, _ := m["templates"].(map[string]interface{})
	return t
}

type manifest struct {
	Location string                 `json:"location"`
	Data     map[string]interface{} `json:"data"`
}

func convertManifests(v interface{}) ([]manifest, error) {
	m, ok := v.(map[string]interface{})
	if !ok {
		return nil, fmt.Errorf("manifest templates must render to an object, got %s", kind(v))
	}
	keys := make([]string, 0, len(m))
	for k := range m {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	out := []manifest{}
	for _, k := range keys {
		e, ok := m[k].(map[string]interface{})
		if !ok {
			return nil, fmt.Errorf("manifest object must have \"location\" and \"data\" properties, got %s instead of an object, error in .manifests%s", kind(m[k]), segment(k))
		}
		loc, ok := e["location"]
		if !ok {
			return nil, fmt.Errorf("manifest object must have \"location\" and \"data\" properties, \"location\" property missing, error in .manifests%s", segment(k))
		}
		locText, ok := loc.(string)
		if !ok {
			return nil, fmt.Errorf("\"location\" property on Manifest object must be a string, got %s, error in .manifests%s", kind(loc), segment(k))
		}
		data, ok := e["data"]
		if !ok {
			return nil, fmt.Errorf("manifest object must have \"location\" and \"data\" properties, \"data\" property missing, error in .manifests%s", segment(k))
		}
		dataMap, ok := data.(map[string]interface{})
		if !ok {
			return nil, fmt.Errorf("\"data\" property on Manifest object must be an object, got %s, error in .manifests%s", kind(data), segment(k))
		}
		out = append(out, manifest{locText, dataMap})
	}
	return out, nil
}

func generate(c testCase) (map[string]interface{}, error) {
	vt := templates(c.Values)
	st := templates(c.Secrets)
	outputs := map[string]interface{}{}
	ctx := map[string]interface{}{
		"resource": c.Resource,
		"driver":   map[string]interface{}{"values": clone(c.Values), "secrets": clone(c.Secrets)},
		"id":       c.ID,
		"type":     c.Type,
		"cookie":   c.Cookie,
		"outputs":  outputs,
	}
	init, err := processInput(vt["init"], ctx, ".init")
	if err != nil {
		return nil, err
	}
	ctx["init"] = init
	resource := map[string]interface{}{}
	values, err := processInput(vt["outputs"], ctx, ".outputs.values")
	if err != nil {
		return nil, err
	}
	if values != nil {
		m, ok := values.(map[string]interface{})
		if !ok {
			return nil, fmt.Errorf("output .resource.values should be object, got %T", values)
		}
		outputs["values"] = m
		if len(m) > 0 {
			resource["values"] = m
		}
	}
	secrets, err := processInput(vt["secrets"], ctx, ".outputs.secrets")
	if err != nil {
		return nil, err
	}
	if secrets == nil {
		if secrets, err = processInput(st["outputs"], ctx, ".outputs.secrets"); err != nil {
			return nil, err
		}
	}
	if secrets != nil {
		m, ok := secrets.(map[string]interface{})
		if !ok {
			return nil, fmt.Errorf("output .resource.secrets should be object, got %T", secrets)
		}
		outputs["secrets"] = m
		if len(m) > 0 {
			resource["secrets"] = m
		}
	}
	cookie, err := processInput(vt["cookie"], ctx, ".cookie")
	if err != nil {
		return nil, err
	}
	rendered, err := processInput(vt["manifests"], ctx, ".manifests")
	if err != nil {
		return nil, err
	}
	manifests := []manifest{}
	if rendered != nil {
		if manifests, err = convertManifests(rendered); err != nil {
			return nil, err
		}
	}
	return map[string]interface{}{
		"resource": resource, "manifests": manifests, "id": c.ID, "type": c.Type, "cookie": cookie,
	}, nil
}

func run(c testCase) (res result) {
	defer func() {
		if r := recover(); r != nil {
			s := fmt.Sprintf("panic: %v", r)
			res = result{Error: &s}
		}
	}()
	out, err := generate(c)
	if err != nil {
		s := err.Error()
		return result{Error: &s}
	}
	// As the printer does: the JSON text of the result, read back as YAML
	// (numbers without a fraction become integers again) and written out.
	js, err := json.Marshal(out)
	if err != nil {
		s := err.Error()
		return result{Error: &s}
	}
	var doc interface{}
	if err := yaml.Unmarshal(js, &doc); err != nil {
		panic(err)
	}
	b, err := yaml.Marshal(doc)
	if err != nil {
		s := err.Error()
		return result{Error: &s}
	}
	s := string(b)
	return result{YAML: &s}
}

func readCase(raw []byte) testCase {
	var c testCase
	if err := json.Unmarshal(raw, &c); err != nil {
		panic(err)
	}
	return c
}

func main() {
	if len(os.Args) == 3 && os.Args[1] == "-bench" {
		raw, err := os.ReadFile(os.Args[2])
		if err != nil {
			panic(err)
		}
		res := run(readCase(raw))
		if res.Error != nil {
			fmt.Fprintln(os.Stderr, *res.Error)
			os.Exit(1)
		}
		os.Stdout.WriteString(*res.YAML)
		return
	}
	raw, err := os.ReadFile("cases.json")
	if err != nil {
		panic(err)
	}
	var tab struct {
		Cases []json.RawMessage `json:"cases"`
	}
	if err := json.Unmarshal(raw, &tab); err != nil {
		panic(err)
	}
	out := map[string]result{}
	for _, c := range tab.Cases {
		tc := readCase(c)
		if _, dup := out[tc.Name]; dup {
			panic("duplicate case " + tc.Name)
		}
		out[tc.Name] = run(tc)
	}
	b, err := json.MarshalIndent(out, "", "  ")
	if err != nil {
		panic(err)
	}
	if err := os.WriteFile("golden.json", append(b, '\n'), 0o644); err != nil {
		panic(err)
	}
}
