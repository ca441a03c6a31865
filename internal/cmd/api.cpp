/*
 * Implements the api command, which sends one request to the Tarvex API and prints the answer.
 * RunApi upper-cases the method, checks the path and hands over to Send, which settles the body
 * from the flags and picks the JSON or the raw request of the REST client. Input mistakes come
 * back as CliErrors with their own exit code, while other failures are wrapped as failed API
 * requests. The flags live in one shared record that the parser fills before the command runs.
 */
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "base/http/status.hpp"
#include "base/json/parse.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/files/path.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which bytes above 127 can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// How much of a body that is not JSON its error quotes.
constexpr std::size_t kQuotedBytes = 300;

// The start of `body`, cut at a character boundary, with a note of the cut.
std::string Quote(std::string_view body) {
  // Also guards the loop below: past this line the body has more than 300 bytes, so body[300]
  // exists.
  if (body.size() <= kQuotedBytes) return std::string(body);
  // body[cut] is the first byte left out. If it continues a UTF-8 character, the cut moves back to
  // where that character starts: for a three-byte character at 299 to 301, it goes from 300 to 299
  // and the whole character is dropped.
  std::size_t cut = kQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
  return base::Sprintf("%s... (cut: %d bytes in all)", body.substr(0, cut), body.size());
}

// Empty strings mean "not given"; Send does not tell an absent flag from an empty one.
struct ApiFlags {
  std::string file;
  std::string data;
  std::string content_type;
  bool fail = false;
};

// Expects the method in upper case. An error is either a CliError, ready to be returned, or
// whatever the REST client reported, and RunApi has to tell the two apart. A bad method or payload
// is refused before any request is made.
base::Result<rest::Response> Send(Tvxctl& tvx, const std::string& method, const std::string& url,
                                  const ApiFlags& flags) {
  bool has_payload = !flags.data.empty() || !flags.file.empty();
  if (method == "GET" || method == "DELETE") {
    if (has_payload)
      return base::Fail(clierr::NewInputValidationError("No payload expected for %s requests.", method));
    return tvx.RestClient.SimpleRequest(method, url, {});
  }
  if (method != "POST" && method != "PUT" && method != "PATCH") {
    return base::Fail(clierr::NewInputValidationError("Unsupported method \"%s\".", method));
  }
  if (!has_payload) {
    // A POST may go without a body, as some calls only trigger an action; PUT and PATCH without
    // one are refused.
    if (method == "POST") return tvx.RestClient.SimpleRequest(method, url, {});
    return base::Fail(
        clierr::NewInputValidationError("Expected one of file or data to be set. Got neither."));
  }
  std::string body = flags.data;
  if (!flags.file.empty()) {
    base::Result<std::string> content = tvx.FileReader->ReadFile(flags.file);
    if (!content) {
      // A missing or unreadable file is the user's to correct and ends with exit 20 and the usage.
      // Other read failures end with exit 22 and show the cause.
      if (files::IsNotExist(content.error())) {
        return base::Fail(clierr::NewInputValidationError("File does not exist \"%s\".", flags.file));
      }
      if (files::IsPermission(content.error())) {
        return base::Fail(
            clierr::NewInputValidationError("No permissions to open the file: \"%s\".", flags.file));
      }
      return base::Fail(clierr::NewUnexpectedError(base::Errorf("opening file: %w", content.error())));
    }
    body = std::move(*content);
  }
  // The comparison is exact, so "application/json; charset=utf-8" also takes the raw path and its
  // body is not parsed.
  if (flags.content_type != "application/json") {
    // Sent as it is, for bodies the service takes in other forms.
    return tvx.RestClient.SimpleRawRequest(method, url, flags.content_type, std::move(body));
  }
  // Parsing first means that malformed JSON is reported with exit 20 and nothing is sent. The
  // payload is then built from the parsed value, not from the text as typed.
  base::Result<base::json::Value> parsed = base::json::Parse(body);
  if (!parsed) {
    return base::Fail(clierr::NewInputValidationError(
        "Could not parse data as JSON: %s, did you intend to provide the --content-type argument?",
        Quote(body)));
  }
  return tvx.RestClient.SimpleRequest(method, url, rest::Payload::Of(*parsed));
}

// Indexing args is covered by ExactArgs(2) on the command. An HTTP error status still counts as an
// answer: a 404 is printed and gives Ok, unless --fail is set.
base::Status RunApi(Tvxctl& tvx, const std::vector<std::string>& args, const ApiFlags& flags) {
  std::string method = Upper(args[0]);
  const std::string& url = args[1];
  if (!url.starts_with("/")) {
    return base::Fail(clierr::NewInputValidationError("Expected URL to start with \"/\" got \"%s\".", url));
  }
  base::Result<rest::Response> response = Send(tvx, method, url, flags);
  if (!response) {
    // A CliError is passed on untouched, since wrapping it would turn its exit 20 into 21. The
    // rest gets the method and path in front; a missing token inside is still recognised, because
    // "%w" keeps the cause.
    if (base::As<clierr::CliError>(response.error())) return base::Fail(response.error());
    return base::Fail(
        clierr::NewTarvexApiError(base::Errorf("making request %s %s: %w", method, url, response.error())));
  }
  if (tvx.Config.Verbosity > 0) {
    TRY(tvx.Printer("text")->Write(
        base::Sprintf("Response status : %d %s", response->StatusCode,
                      base::http::StatusText(static_cast<int>(response->StatusCode)))));
  }
  // Printed before the status is looked at, so the service's explanation of a 4xx or 5xx is shown
  // even when --fail ends the program.
  TRY(tvx.Printer("json")->Write(response->Data));
  // Ends the process with 2 for 400 and above, bypassing the usual error display. std::exit does
  // not unwind the stack, so both output layers are flushed by hand first.
  if (flags.fail && response->StatusCode >= 400) {
    std::cout.flush();
    std::fflush(stdout);
    std::exit(2);
  }
  return base::Ok();
}

}  // namespace

// The command keeps a reference to `tvx`, which must therefore outlive it. The flag parser gets
// plain pointers into the shared record, and the copy of the shared_ptr inside the run function
// keeps that record alive after this function returns.
std::unique_ptr<Command> NewApiCmd(Tvxctl& tvx) {
  auto flags = std::make_shared<ApiFlags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "api METHOD URL [(-d|--data=)DATA | (-f|--file=)FILENAME)] (--content-type=application/json)",
      .short_help = "Make a Tarvex API call",
      .long_help =
          "Make a Tarvex API call\n\n"
          "Makes an API call to the Tarvex API. The API is documented at https://docs.tarvex.example/api.\n"
          "All inputs are given as the API documents them, in JSON. The command honours the output option, "
          "but only for JSON and YAML.\n\n"
          "METHOD is one of GET, POST, PUT, PATCH or DELETE.\n"
          "URL is the path of the request without the scheme and host of the service, starting with \"/\", "
          "with any query parameters. The context is not used to expand it.\n"
          "DATA is the body of a POST, PUT or PATCH request.\n"
          "FILENAME is the file to read the body from. Giving both DATA and FILENAME is an error.",
      .example = "# List the applications of an organization\n"
                 "tvxctl api get /orgs/my-org/apps\n\n"
                 "# Delete a resource definition, even when it is in use\n"
                 "tvxctl api delete \"/orgs/my-org/resources/defs/my-def?force=true\"\n\n"
                 "# Create an application\n"
                 "tvxctl api post /orgs/my-org/apps -d '{\"id\": \"my-app\", \"name\": \"My App\"}'",
      .args = base::command::ExactArgs(2),
      .run = [&tvx, flags](Command&, const std::vector<std::string>& args) {
        return RunApi(tvx, args, *flags);
      }});
  cmd->Flags().StringVar(
      &flags->file, "file", "f", "",
      "Path to a file to use as a payload for an API request. Use - to indicate standard-input.");
  cmd->Flags().StringVar(&flags->data, "data", "d", "", "Data to be passed as a payload for an API request.");
  // The default selects the JSON path in Send; any other value sends the body unparsed.
  cmd->Flags().StringVar(&flags->content_type, "content-type", "", "application/json",
                         "An override content-type for the body content.");
  cmd->Flags().BoolVar(
      &flags->fail, "fail", "", false,
      "If set, the command will exit with a non-zero status code if the response status code is "
      "4xx or 5xx.");
  // Send would use the file and drop the data if both were set, so the pair is ruled out here.
  cmd->MarkFlagsMutuallyExclusive({"file", "data"});
  return cmd;
}

}  // namespace tvx::cmd
