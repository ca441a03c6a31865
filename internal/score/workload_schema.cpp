// The Score workload format (apiVersion score.dev/v1b1) as a JSON Schema.
// Names that the format restricts share one definition each, so that every
// place that takes a workload, container, port or resource name checks it the
// same way.
#include "internal/score/schema.hpp"

namespace tvx::score {

// The view points at a string literal, which lives as long as the program, so callers may keep it
// without copying. In a raw literal a backslash stands for itself, which leaves the doubled ones
// in the patterns to JSON: the text \\d reaches the regular expression as \d. The literal ends
// only at the delimiter with the word score, so quotes and parentheses in the schema need no
// escaping. A rule changed here should get cases in the test corpus, which compares the verdicts
// with the published schema.
std::string_view WorkloadSchemaText() {
  // The label pattern takes one character, up to 61 more and a last one, which gives the 2 to 63
  // of its length limits. For files and volumes, items applies to arrays and additionalProperties
  // to objects, so one entry definition serves both forms; the false beside the reference bars a
  // target where the map key already gives it. The oneOf of a file counts matching branches:
  // content with source matches two and fails, mode alone matches none and fails. A memory of
  // 1.5Gi or 0.5 passes, but 01Gi does not, as a leading zero needs a fraction after it.
  return R"score({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "$id": "schemas/score-workload.json",
  "title": "Score workload",
  "description": "A workload: the containers that run together, the service they offer and the resources they depend on.",
  "type": "object",
  "properties": {
    "apiVersion": {
      "description": "The version of the workload format; only score.dev/v1b1 is known.",
      "const": "score.dev/v1b1"
    },
    "metadata": {
      "description": "The workload's name and any further descriptive keys.",
      "type": "object",
      "properties": {
        "name": {"$ref": "#/$defs/label"},
        "annotations": {"$ref": "#/$defs/annotations"}
      },
      "required": ["name"]
    },
    "service": {
      "description": "What the workload offers to other workloads.",
      "type": "object",
      "properties": {
        "ports": {
          "description": "The published ports by name.",
          "type": "object",
          "propertyNames": {"$ref": "#/$defs/label"},
          "additionalProperties": {"$ref": "#/$defs/port"}
        }
      },
      "additionalProperties": false
    },
    "containers": {
      "description": "The containers by name; at least one.",
      "type": "object",
      "propertyNames": {"$ref": "#/$defs/label"},
      "additionalProperties": {"$ref": "#/$defs/container"},
      "minProperties": 1
    },
    "resources": {
      "description": "The resources the workload depends on, by name.",
      "type": "object",
      "propertyNames": {"$ref": "#/$defs/label"},
      "additionalProperties": {"$ref": "#/$defs/resource"}
    }
  },
  "required": ["apiVersion", "metadata", "containers"],
  "additionalProperties": false,
  "$defs": {
    "label": {
      "description": "Lower-case letters, digits and inner hyphens, 2 to 63 characters (an RFC 1123 label).",
      "type": "string",
      "minLength": 2,
      "maxLength": 63,
      "pattern": "^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$"
    },
    "typeName": {
      "description": "Letters of either case, digits and inner hyphens, 2 to 63 characters.",
      "type": "string",
      "minLength": 2,
      "maxLength": 63,
      "pattern": "^[A-Za-z0-9][A-Za-z0-9-]{0,61}[A-Za-z0-9]$"
    },
    "annotations": {
      "description": "Text values under keys with an optional domain prefix and a slash.",
      "type": "object",
      "propertyNames": {
        "minLength": 2,
        "maxLength": 316,
        "pattern": "^(([a-z0-9][a-z0-9-]{0,61}[a-z0-9])(\\.[a-z0-9][a-z0-9-]{0,61}[a-z0-9])*/)?[A-Za-z0-9][A-Za-z0-9._-]{0,61}[A-Za-z0-9]$"
      },
      "additionalProperties": {"type": "string"}
    },
    "portNumber": {"type": "integer", "minimum": 1, "maximum": 65535},
    "strings": {"type": "array", "items": {"type": "string"}},
    "port": {
      "description": "A published port and, when it differs, the port the container listens on.",
      "type": "object",
      "properties": {
        "port": {"$ref": "#/$defs/portNumber"},
        "targetPort": {"$ref": "#/$defs/portNumber"},
        "protocol": {"description": "TCP unless given.", "type": "string", "enum": ["TCP", "UDP"]}
      },
      "required": ["port"],
      "additionalProperties": false
    },
    "container": {
      "description": "One container: its image and how it runs.",
      "type": "object",
      "properties": {
        "image": {"type": "string", "minLength": 1},
        "command": {"$ref": "#/$defs/strings"},
        "args": {"$ref": "#/$defs/strings"},
        "variables": {
          "description": "Environment variables; a name holds no equals sign.",
          "type": "object",
          "propertyNames": {"minLength": 1, "pattern": "^[^=]+$"},
          "additionalProperties": {"type": "string"}
        },
        "files": {
          "description": "Files to mount, by target path (the list form, with a target in each entry, is the older one).",
          "type": ["object", "array"],
          "items": {"$ref": "#/$defs/file"},
          "additionalProperties": {"$ref": "#/$defs/file", "properties": {"target": false}}
        },
        "volumes": {
          "description": "Volumes to mount, by target path (the list form, with a target in each entry, is the older one).",
          "type": ["object", "array"],
          "items": {"$ref": "#/$defs/volume"},
          "additionalProperties": {"$ref": "#/$defs/volume", "properties": {"target": false}}
        },
        "before": {
          "description": "Containers to start first, and the state each must reach.",
          "type": "object",
          "propertyNames": {"$ref": "#/$defs/label"},
          "additionalProperties": {
            "type": "object",
            "properties": {"ready": {"type": "string", "enum": ["started", "healthy", "complete"]}},
            "required": ["ready"],
            "additionalProperties": false
          }
        },
        "resources": {
          "description": "Compute requests and limits.",
          "type": "object",
          "properties": {"requests": {"$ref": "#/$defs/compute"}, "limits": {"$ref": "#/$defs/compute"}},
          "additionalProperties": false
        },
        "livenessProbe": {"$ref": "#/$defs/probe"},
        "readinessProbe": {"$ref": "#/$defs/probe"}
      },
      "required": ["image"],
      "additionalProperties": false
    },
    "file": {
      "description": "A file's content, given in exactly one way: inline text, inline Base64 or a path to read.",
      "type": "object",
      "properties": {
        "target": {"type": "string", "minLength": 1},
        "mode": {"description": "Octal access bits such as 0644.", "type": "string", "pattern": "^0?[0-7]{3}$"},
        "source": {"type": "string", "minLength": 1},
        "content": {"type": "string"},
        "binaryContent": {"type": "string"},
        "noExpand": {"description": "Leaves placeholders in the content as they stand.", "type": "boolean"}
      },
      "additionalProperties": false,
      "oneOf": [{"required": ["source"]}, {"required": ["content"]}, {"required": ["binaryContent"]}]
    },
    "volume": {
      "description": "A volume to mount, optionally a sub path of it.",
      "type": "object",
      "properties": {
        "source": {"type": "string"},
        "path": {"type": "string"},
        "target": {"type": "string"},
        "readOnly": {"type": "boolean"}
      },
      "required": ["source"],
      "additionalProperties": false
    },
    "compute": {
      "type": "object",
      "properties": {
        "cpu": {"description": "Whole or fractional CPUs, or milli-CPUs such as 250m.", "type": "string", "pattern": "^\\d+(?:m|\\.\\d+)?$"},
        "memory": {"description": "Bytes with an optional unit such as 128M or 1.5Gi.", "type": "string", "pattern": "^(0\\.\\d+|[1-9]\\d*(\\.\\d+)?)(K|M|G|T|P|E|Ki|Mi|Gi|Ti|Pi|Ei)?$"}
      },
      "additionalProperties": false
    },
    "probe": {
      "description": "A health check by command, by HTTP request, or both.",
      "type": "object",
      "properties": {"exec": {"$ref": "#/$defs/execProbe"}, "httpGet": {"$ref": "#/$defs/httpProbe"}},
      "additionalProperties": false,
      "minProperties": 1
    },
    "execProbe": {
      "type": "object",
      "properties": {"command": {"$ref": "#/$defs/strings"}},
      "required": ["command"],
      "additionalProperties": false
    },
    "httpProbe": {
      "type": "object",
      "properties": {
        "scheme": {"type": "string", "enum": ["HTTP", "HTTPS"]},
        "host": {"type": "string", "minLength": 1},
        "port": {"$ref": "#/$defs/portNumber"},
        "path": {"type": "string"},
        "httpHeaders": {
          "type": "array",
          "items": {
            "type": "object",
            "properties": {
              "name": {"type": "string", "pattern": "^[A-Za-z0-9_-]+$"},
              "value": {"type": "string", "minLength": 1}
            },
            "required": ["name", "value"],
            "additionalProperties": false
          }
        }
      },
      "required": ["port", "path"],
      "additionalProperties": false
    },
    "resource": {
      "description": "A dependency of the workload, provisioned by type and optional class.",
      "type": "object",
      "properties": {
        "type": {"$ref": "#/$defs/typeName"},
        "class": {"$ref": "#/$defs/typeName"},
        "id": {
          "description": "Shared between workloads that name the same type, class and id: dot-separated labels.",
          "type": "string",
          "minLength": 2,
          "maxLength": 63,
          "pattern": "^[a-z0-9]+(?:-+[a-z0-9]+)*(?:\\.[a-z0-9]+(?:-+[a-z0-9]+)*)*$"
        },
        "metadata": {
          "type": "object",
          "properties": {"annotations": {"$ref": "#/$defs/annotations"}}
        },
        "params": {"description": "Provisioning inputs.", "type": "object"}
      },
      "required": ["type"],
      "additionalProperties": false
    }
  }
})score";
}

}  // namespace tvx::score
