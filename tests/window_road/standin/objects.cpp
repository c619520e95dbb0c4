/*
 * Text is kept in these objects as UTF-8 and converted only at the COM edge: narrow on the way in,
 * task_text on the way out. The runtime builds an argument object, the host's handlers read it and
 * set their answers on it, and the runtime then reads those back. A response keeps its body as a
 * stream until describe turns it into JSON for the driver. Getters check their out pointer first,
 * and an interface pointer they hand out carries a reference that the caller must release.
 */
#include "objects.h"

#include <objbase.h>
#include <shlwapi.h>

#include <cwctype>

namespace standin {

// The first call only measures and the second fills a string of exactly that size. Empty text
// returns early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// An explicit length is passed, so the count has no terminator in it and the string needs no
// trimming.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The copy comes from CoTaskMemAlloc, so the caller frees it with CoTaskMemFree. `*out` is written
// only on success.
HRESULT task_text(std::string_view text, LPWSTR* out) {
  if (!out) return E_POINTER;
  const std::wstring wide = widen(text);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  if (!copy) return E_OUTOFMEMORY;
  // wstring::copy writes no terminator, so the next line adds it in the extra unit allocated
  // above.
  wide.copy(copy, wide.size());
  copy[wide.size()] = L'\0';
  *out = copy;
  return S_OK;
}

// Three bytes become four digits of six bits each, and a short tail is padded: "Man" gives "TWFu",
// "Ma" gives "TWE=" and "M" gives "TQ==".
std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter: a plain char of 0x80 or more may be negative and would set every higher
    // bit of `v`.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
  }
  if (const size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], rest == 2 ? kDigits[(v >> 6) & 63] : '=', '='};
  }
  return out;
}

namespace {

// The whole stream from its start, as the runtime reads a response body.
std::string read_all(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  // The host may leave the position at the end after writing, and reading from there would give an
  // empty body.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  char buffer[16384];
  // A failed read ends the loop like the end of the stream does, and the bytes read so far are
  // kept.
  for (ULONG got = 0; SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0;) bytes.append(buffer, got);
  return bytes;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<unsigned char>(a[i])) != std::towlower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// For " text/html " the first kept index is 1 and the last is 9, so 9 characters remain. Text of
// blanks alone gives an empty string.
std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

nlohmann::json SettingsObject::values() const { return switches_; }

HRESULT SettingsObject::get(const char* name, BOOL* out) {
  if (!out) return E_POINTER;
  *out = switches_.at(name);
  return S_OK;
}

// `at` throws for an unknown name where `[]` would quietly add a switch.
HRESULT SettingsObject::put(const char* name, BOOL value) {
  switches_.at(name) = value != FALSE;
  return S_OK;
}

// Splits at the first colon only, so "Host: a:80" gives "Host" and "a:80". Lines without a colon,
// blank ones included, are skipped.
void HeadersObject::parse(std::wstring_view block) {
  const std::string text = narrow(block);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const size_t colon = line.find(':'); colon != std::string_view::npos)
      headers_.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    start = end + 1;
  }
}

// Returns the first match, ignoring case. The pointer is into `headers_` and holds only until the
// next append.
const std::pair<std::string, std::string>* HeadersObject::find(LPCWSTR name) const {
  const std::string wanted = narrow(name ? name : L"");
  for (const auto& header : headers_)
    if (same_name(header.first, wanted)) return &header;
  return nullptr;
}

HRESULT HeadersObject::AppendHeader(LPCWSTR name, LPCWSTR value) {
  if (!name || !value) return E_INVALIDARG;
  headers_.emplace_back(narrow(name), narrow(value));
  return S_OK;
}

HRESULT HeadersObject::Contains(LPCWSTR name, BOOL* contains) {
  if (!contains) return E_POINTER;
  *contains = find(name) != nullptr;
  return S_OK;
}

HRESULT HeadersObject::GetHeader(LPCWSTR name, LPWSTR* value) {
  const auto* header = find(name);
  if (!header) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return task_text(header->second, value);
}

ResponseObject::ResponseObject(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
    : ComObject({kWebResourceResponse}),
      content_(Ref<IStream>::borrow(content)),
      status_(status),
      reason_(narrow(reason ? reason : L"")),
      headers_(new HeadersObject) {
  if (headers) headers_->parse(headers);
}

// Headers go out as a list of pairs, which keeps their order and duplicates. The body is base64
// because it may hold bytes that are not valid UTF-8 for JSON.
nlohmann::json ResponseObject::describe() const {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : headers_->list()) headers.push_back({name, value});
  return {{"status", status_}, {"reason", reason_}, {"headers", headers}, {"body", base64(read_all(content_.get()))}};
}

HRESULT ResponseObject::put_Content(IStream* content) {
  content_ = Ref<IStream>::borrow(content);
  return S_OK;
}

HRESULT ResponseObject::get_Headers(HttpResponseHeaders** headers) {
  if (!headers) return E_POINTER;
  *headers = headers_.get();
  headers_->AddRef();
  return S_OK;
}

HRESULT ResponseObject::get_StatusCode(int* status) {
  if (!status) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT ResponseObject::put_StatusCode(int status) {
  status_ = status;
  return S_OK;
}

HRESULT ResponseObject::put_ReasonPhrase(LPCWSTR reason) {
  reason_ = narrow(reason ? reason : L"");
  return S_OK;
}

HRESULT RequestObject::get_Content(IStream** content) {
  if (!content) return E_POINTER;
  *content = nullptr;  // the page only ever asks with GET
  return S_OK;
}

HRESULT ResourceRequestedArgs::get_Request(WebResourceRequest** request) {
  if (!request) return E_POINTER;
  *request = request_.get();
  request_->AddRef();
  return S_OK;
}

// Succeeds with a null pointer while no handler has set a response.
HRESULT ResourceRequestedArgs::get_Response(WebResourceResponse** response) {
  if (!response) return E_POINTER;
  *response = response_.get();
  if (response_) response_->AddRef();
  return S_OK;
}

HRESULT ResourceRequestedArgs::put_Response(WebResourceResponse* response) {
  // Only responses made by this runtime's environment can be served.
  response_ = Ref<ResponseObject>::borrow(static_cast<ResponseObject*>(response));
  return S_OK;
}

HRESULT ResourceRequestedArgs::get_ResourceContext(INT32* context) {
  if (!context) return E_POINTER;
  *context = context_;
  return S_OK;
}

// Fails for a message that was not a string, which lets the host tell it from a posted empty
// string.
HRESULT MessageArgs::TryGetWebMessageAsString(LPWSTR* text) {
  if (!text) return E_POINTER;
  if (!text_) {
    *text = nullptr;
    return E_INVALIDARG;
  }
  return task_text(*text_, text);
}

HRESULT NavigationArgs::get_IsUserInitiated(BOOL* user) {
  if (!user) return E_POINTER;
  *user = user_initiated_;
  return S_OK;
}

HRESULT NavigationArgs::get_IsRedirected(BOOL* redirected) {
  if (!redirected) return E_POINTER;
  *redirected = FALSE;
  return S_OK;
}

HRESULT NavigationArgs::get_Cancel(BOOL* cancel) {
  if (!cancel) return E_POINTER;
  *cancel = cancel_;
  return S_OK;
}

// The handlers of one event share this object, so the last value written decides.
HRESULT NavigationArgs::put_Cancel(BOOL cancel) {
  cancel_ = cancel != FALSE;
  return S_OK;
}

HRESULT NavigationArgs::get_NavigationId(UINT64* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT NewWindowArgs::put_NewWindow(WebView* web_view) {
  new_window_ = Ref<WebView>::borrow(web_view);
  return S_OK;
}

HRESULT NewWindowArgs::put_Handled(BOOL handled) {
  handled_ = handled != FALSE;
  return S_OK;
}

HRESULT NewWindowArgs::get_Handled(BOOL* handled) {
  if (!handled) return E_POINTER;
  *handled = handled_;
  return S_OK;
}

}  // namespace standin
