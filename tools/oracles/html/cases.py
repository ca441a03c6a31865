# Writes cases.json: the table of templates that the oracle (main.go) and the
# C++ test of the HTML mode run, each escaped by where its actions land.
# Run: python3 cases.py
import json
D = {
    "s": "<script>alert(\"x\")</script>&'+ `=",
    "empty": "",
    "url": "javascript:alert(1)",
    "upper": "JAVASCRIPT:alert(1)",
    "dataurl": "data:text/html,<b>x</b>",
    "safe": "http://example.com/a b?q=1&r=<2>#f",
    "mail": "mailto:a@example.com",
    "rel": "/path/x y%20z",
    "srcset": "a.png 1x, javascript:x 2x, /b c.png",
    "color": "red",
    "bad_color": "expression(alert(1))",
    "attr": "title",
    "onattr": "onclick",
    "n": 42,
    "f": 1.5,
    "t": True,
    "nil": None,
    "list": ["a", "<b>", 3],
    "obj": {"name": "</script><script>window.__x=1</script>", "n": 1, "ok": True, "sep": "\u2028\u2029",
            "amp": "a&b<c>"},
    "ls": "line\u2028para\u2029end\n\t\u0001",
    "nul": "a\u0000b",
}
cases = []
def c(name, tmpl, data=None):
    e = {"name": name, "template": tmpl}
    if data is not None: e["data"] = data
    cases.append(e)

# Text, RCDATA and comments
c("text", "<p>{{.s}}</p>")
c("text number and float", "{{.n}} {{.f}} {{.t}}")
c("text missing and null", "[{{.missing}}][{{.nil}}]")
c("text nul", "{{.nul}}")
c("text list", "{{.list}}")
c("text lone less-than", "a < b {{.s}} <3 <!DOCTYPE html>")
c("rcdata textarea", "<textarea>{{.s}}</textarea>")
c("rcdata title", "<title>{{.s}}</title><p>{{.s}}</p>")
c("html comment dropped", "a<!-- x {{.s}} -->b")
c("printf", "{{printf \"%s!\" .s}}")
c("library function", "{{.s | upper}}")
# Attribute values
c("attr double", "<a title=\"{{.s}}\">")
c("attr single", "<a title='{{.s}}'>")
c("attr unquoted", "<a title={{.s}}>")
c("attr unquoted empty", "<a title={{.empty}}>")
c("attr entity", "<a title=\"&quot;{{.s}}&quot;\">")
# URLs
c("url javascript", "<a href=\"{{.url}}\">x</a>")
c("url upper javascript", "<a href=\"{{.upper}}\">x</a>")
c("url data", "<img src=\"{{.dataurl}}\">")
c("url safe", "<a href=\"{{.safe}}\">x</a>")
c("url mailto", "<a href=\"{{.mail}}\">x</a>")
c("url relative", "<a href=\"{{.rel}}\">x</a>")
c("url path part", "<a href=\"/p/{{.s}}\">x</a>")
c("url query", "<a href=\"/p?q={{.s}}&r={{.rel}}\">x</a>")
c("url fragment", "<a href=\"#{{.s}}\">x</a>")
c("url unquoted", "<a href={{.safe}}>x</a>")
c("url data attribute", "<div data-url=\"{{.url}}\" data-x=\"{{.url}}\"></div>")
c("url custom attribute", "<div imgsrc=\"{{.url}}\"></div>")
c("url with urlquery", "<a href=\"/p?q={{.s | urlquery}}\">x</a>")
c("srcset", "<img srcset=\"{{.srcset}}\">")
# Script
c("js value string", "<script>var x = {{.s}};</script>")
c("js value object", "<script>var x = {{.obj}};</script>")
c("js value number", "<script>var x = {{.n}}/2;</script>")
c("js value list", "<script>var x = {{.list}};</script>")
c("js value bool null missing", "<script>f({{.t}}, {{.nil}}, {{.missing}});</script>")
c("js double string", "<script>var x = \"{{.s}}\";</script>")
c("js single string", "<script>var x = '{{.s}}';</script>")
c("js string separators", "<script>var x = \"{{.ls}}\";</script>")
c("js regexp", "<script>var r = /{{.s}}/; var e = /{{.empty}}/;</script>")
c("js trusted", "<script>const data = {{toRawJsonJs .obj}};</script>")
c("js trusted whole data", "<script>const data = {{toRawJsonJs .}};</script>", {"a": "<x>", "b": [1, 2.5]})
c("js trusted in string", "<script>var x = \"{{toRawJsonJs .s}}\";</script>")
c("js trusted in text", "<p>{{toRawJsonJs .obj}}</p>")
c("js trusted in attribute", "<p title=\"{{toRawJsonJs .obj}}\"></p>")
c("js trusted cannot be json", "<script>var x = {{toRawJsonJs .c}};</script>", {})
c("js toJson is a string", "<script>var x = {{toJson .obj}};</script>")
c("js comments dropped", "<script>var a = 1; /* one\ntwo */ var b = 2; /* x */ // line\nvar c = {{.n}};</script>")
c("js close tag in string", "<script>var s = \"</script>\";</script><p>{{.s}}</p>")
c("js after division", "<script>var a = b / {{.n}};</script>")
c("js backtick", "<script>var x = `{{.s}}`;</script>")
c("js backtick without action", "<script>var x = `a${b}`; var y = {{.n}};</script>")
c("js module type", "<script type=\"module\">var x = {{.s}};</script>")
c("js template type", "<script type=\"text/template\">{{.s}}</script>")
c("event handler", "<button onclick=\"f({{.s}})\">x</button>")
c("event handler single", "<button onclick='f(\"{{.s}}\")'>x</button>")
c("event handler entity", "<button onclick=\"x = &quot;{{.s}}&quot;\">x</button>")
# Style
c("css value", "<style>p { color: {{.color}} }</style>")
c("css bad value", "<style>p { color: {{.bad_color}} }</style>")
c("css attribute", "<p style=\"color: {{.color}}; background: {{.s}}\">x</p>")
c("css url", "<style>p { background: url({{.url}}) }</style>")
c("css quoted url", "<style>p { background: url(\"{{.safe}}\") }</style>")
c("css string", "<style>p { font-family: \"{{.s}}\" }</style>")
c("css comment dropped", "<style>/* x */p{}</style>")
# Names
c("attr name", "<a {{.attr}}=\"{{.s}}\">x</a>")
c("attr name event", "<a {{.onattr}}=\"x\">x</a>")
c("attr name empty", "<input {{.empty}}>")
c("attr name bad", "<input {{.s}}>")
# Branches and templates
c("if in attr", "<a title=\"{{if .t}}{{.s}}{{else}}none{{end}}\">x</a>")
c("range", "<ul>{{range .list}}<li>{{.}}</li>{{end}}</ul>")
c("with", "{{with .s}}<b>{{.}}</b>{{end}}")
c("nudged join", "<p title={{if .t}}{{.color}}{{end}}>x</p>")
c("template called in contexts", "{{define \"x\"}}{{.}}{{end}}<a href=\"{{template \"x\" .url}}\">{{template \"x\" .s}}</a><script>var v = {{template \"x\" .n}};</script>")
c("html builtin kept", "{{.s | html}}")
c("html builtin with args", "{{html .s .n}}")
# Errors
c("error branches differ", "{{if .t}}<a href=\"{{end}}x")
c("error branches differ in tag", "{{if .t}}<script>{{end}}")
c("error range re-entry", "{{range .list}}<a href=\"{{.}}{{end}}\">")
c("error non-text end", "<a href=\"{{.s}}")
c("error ambiguous url", "<a href=\"{{if .t}}/a?{{else}}/b{{end}}{{.s}}\">x</a>")
c("error ambiguous slash", "<script>var a = {{if .t}}x{{else}}1+{{end}} /foo/;</script>")
c("error predefined escaper not last", "{{.s | html | print}}")
c("error predefined html unquoted", "<a title={{.s | html}}>x</a>")
c("error quote in attr name", "<a b'c=\"d\">")
c("error quote in unquoted value", "<a title=a'b>x</a>")
c("error no such template", "{{template \"nope\" .}}")

json.dump({"default_data": D, "cases": cases}, open("cases.json", "w"), indent=1)
