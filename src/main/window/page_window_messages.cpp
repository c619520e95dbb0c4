// The page's messages: the files it asks for, what it sends (window requests
// and commands), and the answers and events that go back to it.
#include <objbase.h>

#include "core/wide.h"
#include "main/window/page_server.h"
#include "main/window/page_window.h"
#include "sys/error_text.h"
#include "sys/handle.h"

namespace ks {

using Microsoft::WRL::ComPtr;

void PageWindow::send_to_page(const std::string& json) {
  // Before the page exists nothing can be waiting for an answer. A lost
  // answer would leave the page waiting: the run cannot go on silently.
  if (!web_view_ || page_lost_) return;
  if (const HRESULT posted = web_view_->PostWebMessageAsJson(to_wide(json).c_str()); FAILED(posted))
    lose_page(Failure{Action::send_to_page, {}, hresult_cause(posted)});
}

void PageWindow::on_web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  // The page may still ask while the view is being closed: nothing to answer with then.
  if (!environment_) return;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(&request)) || !request) return;
  LPWSTR raw_uri = nullptr;
  if (FAILED(request->get_Uri(&raw_uri)) || !raw_uri) return;
  const unique_cotaskmem<wchar_t> uri(raw_uri);

  const PageResponse answer = serve_page_request(from_wide(uri.get()));
  // A stream of its own over a copy of the bytes, which the runtime may read from any thread.
  ComPtr<IStream> content;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &content))) return;
  ULONG written = 0;
  content->Write(answer.body.data(), static_cast<ULONG>(answer.body.size()), &written);
  content->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(environment_->CreateWebResourceResponse(content.Get(), answer.status, to_wide(answer.reason).c_str(),
                                                        to_wide(answer.headers).c_str(), &response)))
    args->put_Response(response.Get());
}

void PageWindow::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR raw_source = nullptr;
  const HRESULT got_source = args->get_Source(&raw_source);
  const unique_cotaskmem<wchar_t> source(raw_source);
  if (FAILED(got_source) || !source) return;
  LPWSTR raw_json = nullptr;
  const HRESULT got_json = args->get_WebMessageAsJson(&raw_json);
  const unique_cotaskmem<wchar_t> owned(raw_json);
  if (FAILED(got_json) || !owned) return;
  const std::string json = from_wide(owned.get());

  switch (route_page_message(from_wide(source.get()), json)) {
    case PageMessageRoute::minimise:
      ShowWindow(window_, SW_MINIMIZE);
      break;
    case PageMessageRoute::drag: {
      // Hands the press to the system's move loop, as a press on a title bar would.
      ReleaseCapture();
      const DWORD cursor = GetMessagePos();
      PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(cursor));
      break;
    }
    case PageMessageRoute::command:
      if (on_request_) on_request_(json);
      break;
    case PageMessageRoute::ignore:
      break;
  }
}

}  // namespace ks
