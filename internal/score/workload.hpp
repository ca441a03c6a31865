// The Score workload as a typed model: mapping a decoded document onto it,
// embedding the files that containers name by path, and writing it back as
// a JSON object.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/errors/errors.hpp"
#include "internal/entities/fields.hpp"

namespace tvx::score {

using entities::Optional;
using entities::OptionalMap;
using entities::ReadJson;
using entities::WriteJson;

// The numbers are held as read. The range 1 to 65535 is a rule of the schema and not of this type,
// and neither a missing protocol nor a missing target port is filled in here.
struct ServicePort {
  static constexpr std::string_view kJsonTypeName = "ServicePort";
  std::optional<int64_t> Port;
  std::optional<std::string> Protocol;
  std::optional<int64_t> TargetPort;
  // Ties each JSON key to its member, for reading and writing alike. A new member has to be added
  // here as well, or its key stays unknown to the model and is dropped on the way through.
  static constexpr auto Fields() {
    using R = ServicePort;
    return std::tuple{Optional("port", &R::Port), Optional("protocol", &R::Protocol),
                      Optional("targetPort", &R::TargetPort)};
  }
};

struct WorkloadService {
  static constexpr std::string_view kJsonTypeName = "WorkloadService";
  // Keyed by port name. An absent value means that the document had no ports key, which stays
  // distinct from a ports key with an empty object.
  std::optional<std::map<std::string, ServicePort>> Ports;
  static constexpr auto Fields() { return std::tuple{Optional("ports", &WorkloadService::Ports)}; }
};

// One file to place in a container. The schema demands exactly one of content, binaryContent and
// source, but nothing in this type enforces it, so code that builds an entry by hand has to keep
// that rule itself.
struct ContainerFile {
  static constexpr std::string_view kJsonTypeName = "ContainerFile";
  // Holds the Base64 text, not the decoded bytes.
  std::optional<std::string> BinaryContent;
  std::optional<std::string> Content;
  // Kept as text, which preserves the spelling of the octal digits: 0644 as a number would lose
  // its leading zero or be taken for another value.
  std::optional<std::string> Mode;
  std::optional<bool> NoExpand;
  // A path that is absolute or relative to the base directory given to EmbedFiles, which empties
  // this member once the bytes are embedded.
  std::optional<std::string> Source;
  // Used by the list form. In the map form the key is the target, and the schema refuses a second
  // one inside the entry.
  std::optional<std::string> Target;
  static constexpr auto Fields() {
    using R = ContainerFile;
    return std::tuple{Optional("binaryContent", &R::BinaryContent),
                      Optional("content", &R::Content),
                      Optional("mode", &R::Mode),
                      Optional("noExpand", &R::NoExpand),
                      Optional("source", &R::Source),
                      Optional("target", &R::Target)};
  }
};

// Shaped much like a file entry, but its source names a volume and not a path to read: EmbedFiles
// leaves volumes alone.
struct ContainerVolume {
  static constexpr std::string_view kJsonTypeName = "ContainerVolume";
  // A path within the volume; the place in the container is the target or the map key.
  std::optional<std::string> Path;
  std::optional<bool> ReadOnly;
  std::optional<std::string> Source;
  std::optional<std::string> Target;
  static constexpr auto Fields() {
    using R = ContainerVolume;
    return std::tuple{Optional("path", &R::Path), Optional("readOnly", &R::ReadOnly),
                      Optional("source", &R::Source), Optional("target", &R::Target)};
  }
};

// Entries by target path, or the older list form whose entries name their
// target; a workload keeps the form it was written in.
template <class Entry>
struct Mounts {
  // Says which of the two members below holds the entries. Code that fills the list by hand has to
  // set it too, or the empty map is written and the entries are lost.
  bool listed = false;
  std::map<std::string, Entry> by_target;
  std::vector<Entry> list;
};
// Chooses the form by the kind of the JSON value. Anything but an array is read as a map, so it
// falls to the map reader to refuse text or a number.
template <class Entry>
void ReadJson(base::json::Decoder& d, const nlohmann::json& v, Mounts<Entry>& out) {
  // Starts from an empty value, so entries and the form of an earlier read cannot mix with the new
  // ones.
  out = {};
  if (v.is_array()) {
    out.listed = true;
    d.Read(v, out.list);
  } else {
    d.Read(v, out.by_target);
  }
}
// Goes by the flag and not by which member has entries, so an empty list is written as [] and does
// not turn into {}.
template <class Entry>
void WriteJson(base::json::Writer& w, const Mounts<Entry>& m) {
  if (m.listed) {
    w.Write(m.list);
  } else {
    w.Write(m.by_target);
  }
}

// What must hold of another container before this one starts; that container's name is the key in
// Container::Before. The model takes any text here, while the schema allows started, healthy and
// complete.
struct ContainerBefore {
  static constexpr std::string_view kJsonTypeName = "ContainerBefore";
  std::optional<std::string> Ready;
  static constexpr auto Fields() { return std::tuple{Optional("ready", &ContainerBefore::Ready)}; }
};

// Serves for limits and requests alike. The amounts stay text because they may carry a unit, as in
// 250m or 1.5Gi; nothing here parses or compares them.
struct ResourcesLimits {
  static constexpr std::string_view kJsonTypeName = "ResourcesLimits";
  std::optional<std::string> Cpu;
  std::optional<std::string> Memory;
  static constexpr auto Fields() {
    return std::tuple{Optional("cpu", &ResourcesLimits::Cpu), Optional("memory", &ResourcesLimits::Memory)};
  }
};

struct ContainerResources {
  static constexpr std::string_view kJsonTypeName = "ContainerResources";
  std::optional<ResourcesLimits> Limits;
  std::optional<ResourcesLimits> Requests;
  static constexpr auto Fields() {
    return std::tuple{Optional("limits", &ContainerResources::Limits),
                      Optional("requests", &ContainerResources::Requests)};
  }
};

// Headers are a list of pairs rather than a map, so their order and repeated names survive the
// round trip.
struct HttpHeader {
  static constexpr std::string_view kJsonTypeName = "HttpHeader";
  std::optional<std::string> Name;
  std::optional<std::string> Value;
  static constexpr auto Fields() {
    return std::tuple{Optional("name", &HttpHeader::Name), Optional("value", &HttpHeader::Value)};
  }
};

// The schema requires port and path, yet both are optional here, so code that works on a model
// without prior validation has to check them.
struct HttpProbe {
  static constexpr std::string_view kJsonTypeName = "HttpProbe";
  std::optional<std::string> Host;
  std::optional<std::vector<HttpHeader>> HttpHeaders;
  std::optional<std::string> Path;
  std::optional<int64_t> Port;
  std::optional<std::string> Scheme;
  static constexpr auto Fields() {
    using R = HttpProbe;
    return std::tuple{Optional("host", &R::Host), Optional("httpHeaders", &R::HttpHeaders),
                      Optional("path", &R::Path), Optional("port", &R::Port), Optional("scheme", &R::Scheme)};
  }
};

// The command is a list with one argument per element, so no splitting or quoting of a command
// line is involved.
struct ExecProbe {
  static constexpr std::string_view kJsonTypeName = "ExecProbe";
  std::optional<std::vector<std::string>> Command;
  static constexpr auto Fields() { return std::tuple{Optional("command", &ExecProbe::Command)}; }
};

// Both kinds of check may be present at once. The schema refuses a probe with neither, the model
// does not.
struct ContainerProbe {
  static constexpr std::string_view kJsonTypeName = "ContainerProbe";
  std::optional<ExecProbe> Exec;
  std::optional<HttpProbe> HttpGet;
  static constexpr auto Fields() {
    return std::tuple{Optional("exec", &ContainerProbe::Exec), Optional("httpGet", &ContainerProbe::HttpGet)};
  }
};

// Even the image is optional, though the schema requires it: the model can hold an incomplete
// container, and refusing one is left to validation.
struct Container {
  static constexpr std::string_view kJsonTypeName = "Container";
  std::optional<std::vector<std::string>> Args;
  std::optional<std::map<std::string, ContainerBefore>> Before;
  std::optional<std::vector<std::string>> Command;
  // Two levels of emptiness: no value means that the key was absent, while a value without entries
  // means that an empty map or list was written.
  std::optional<Mounts<ContainerFile>> Files;
  std::optional<std::string> Image;
  std::optional<ContainerProbe> LivenessProbe;
  std::optional<ContainerProbe> ReadinessProbe;
  std::optional<ContainerResources> Resources;
  std::optional<std::map<std::string, std::string>> Variables;
  std::optional<Mounts<ContainerVolume>> Volumes;
  static constexpr auto Fields() {
    using R = Container;
    return std::tuple{Optional("args", &R::Args),
                      Optional("before", &R::Before),
                      Optional("command", &R::Command),
                      Optional("files", &R::Files),
                      Optional("image", &R::Image),
                      Optional("livenessProbe", &R::LivenessProbe),
                      Optional("readinessProbe", &R::ReadinessProbe),
                      Optional("resources", &R::Resources),
                      Optional("variables", &R::Variables),
                      Optional("volumes", &R::Volumes)};
  }
};

// One dependency of the workload, stored under its name in Workload::Resources. Type, class and id
// are plain text here; their allowed characters are checked by the schema alone.
struct Resource {
  static constexpr std::string_view kJsonTypeName = "Resource";
  std::optional<std::string> Class;
  std::optional<std::string> Id;
  // Raw JSON, as are the params, because their keys are open: a struct with fixed fields would
  // drop those it does not list. Both start as JSON null and not as an empty object, so check the
  // kind before looking up a key.
  nlohmann::json Metadata;
  nlohmann::json Params;
  std::optional<std::string> Type;
  static constexpr auto Fields() {
    using R = Resource;
    return std::tuple{Optional("class", &R::Class), Optional("id", &R::Id),
                      OptionalMap("metadata", &R::Metadata), OptionalMap("params", &R::Params),
                      Optional("type", &R::Type)};
  }
};

// The root of the model. The workload's name has no member of its own and has to be looked up in
// the metadata.
struct Workload {
  static constexpr std::string_view kJsonTypeName = "Workload";
  std::optional<std::string> ApiVersion;
  // Keyed by container name and therefore visited in sorted order, not in the order of the
  // document. Without a value, EmbedFiles has nothing to do and succeeds.
  std::optional<std::map<std::string, Container>> Containers;
  // Free-form beside `name` and `annotations`.
  nlohmann::json Metadata;
  std::optional<std::map<std::string, Resource>> Resources;
  std::optional<WorkloadService> Service;
  static constexpr auto Fields() {
    using R = Workload;
    return std::tuple{Optional("apiVersion", &R::ApiVersion), Optional("containers", &R::Containers),
                      OptionalMap("metadata", &R::Metadata), Optional("resources", &R::Resources),
                      Optional("service", &R::Service)};
  }
};

// Maps a decoded document onto the model by its JSON names: keys the model
// does not know are dropped, values of the wrong kind refused.
base::Result<Workload> MapWorkload(const nlohmann::json& document);

// Replaces every container file that names a `source` by the file's bytes:
// `content` when they are valid UTF-8, else `binaryContent` in standard
// Base64. Relative sources are read below `base_dir`.
base::Status EmbedFiles(Workload& workload, std::string_view base_dir);

// The model as a JSON object.
base::Result<nlohmann::json> ToJson(const Workload& workload);

// The three steps above, each failure wrapped as the deploy command reports it.
base::Result<nlohmann::json> NormalizeScoreSpec(const nlohmann::json& document, std::string_view base_dir);

}  // namespace tvx::score
