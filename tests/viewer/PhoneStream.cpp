#include "PhoneStream.h"

#include "QtApp.h"
#include "ViewerDisplay.h"
#include "client/Arguments.h"
#include "shared/Pairing.h"
#include "viewer/StreamView.h"
#include "viewer/StreamWindow.h"

namespace kestrow::test {

using namespace std::chrono_literals;

void PhoneStreamTest::SetUp() {
    ASSERT_TRUE(onVirtualDisplay()) << "Xvfb did not start";
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    port = portOf(phone.udid());
    ASSERT_NE(port, 0);
}

std::unique_ptr<viewer::StreamWindow> PhoneStreamTest::open() {
    client::Target target;
    target.to = client::endpointArgument("127.0.0.1:" + std::to_string(port));
    auto window = std::make_unique<viewer::StreamWindow>(viewer::StreamWindowOptions{
        .target = std::move(target), .tls = Pairing::tls(pairingKey())});
    window->show();
    EXPECT_TRUE(waitFor([&] { return window->view().current() != nullptr; }, 60s))
        << stream.logged();
    return window;
}

void PhoneStreamTest::TearDown() {
    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
}

}  // namespace kestrow::test
