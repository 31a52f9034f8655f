#pragma once
// What the alignment worker needs from the Align page. Every call comes from the worker thread.

#include <stop_token>
#include <string>

namespace align {

class AlignLinkClient {
public:
    virtual ~AlignLinkClient() = default;

    // Posts WM_ALIGN_UPDATE (1025) with this wParam (0 refresh, 1 refresh and enable Initial Align)
    // to the page. Must not wait for the UI thread. The page reads the worker's results with
    // AlignLink::TakeResults() while it handles the message; until it has, no further update is
    // posted (the results it takes then hold everything that came meanwhile).
    virtual void PostUpdate(int wParam) = 0;

    // Sets the Connect button's text ("Disconnect" once connected). Must not wait for the UI thread.
    // When the text is applied later on the UI thread, drop it if AlignLink::Running() is false by
    // then: the user may have pressed Disconnect in between.
    virtual void SetConnectButtonText(const std::string& text) = 0;

    // Shows "Could not connecto to Vantor." (caption "Connection Error", Retry and Cancel, error
    // icon) for the page and waits for the answer: 4 (IDRETRY) tries again, anything else gives up.
    // Asked when a connection cannot be made and when a connection is lost.
    // When `stop` is requested while the box is open, return at once with 2 (IDCANCEL) and close the
    // box: the page's Disconnect and its destruction must never wait for the user.
    virtual int PromptConnectionError(std::stop_token stop) = 0;
};

}  // namespace align
