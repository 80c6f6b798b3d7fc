#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include <sys/socket.h>

// A minimal HTTP/1.1 server on 127.0.0.1 for the update checker's tests: it answers every
// request with the configured status and body, or accepts and never answers.
class LocalHttpServer : private juce::Thread
{
public:
    struct Response
    {
        int status = 200;
        std::string body;
        bool hang = false;   // accept, read the request, then say nothing
    };

    LocalHttpServer() : juce::Thread ("test http server")
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    int port() const { return listener.getBoundPort(); }
    juce::String url (const juce::String& path = "/updates.json") const { return "http://127.0.0.1:" + juce::String (port()) + path; }

    void respond (Response r)
    {
        const std::lock_guard<std::mutex> g (mutex);
        response = std::move (r);
    }

    int requests() const { return requestCount.load(); }

    juce::String lastRequest() const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return lastRequestText;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                continue;
            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[4096];
        while (request.find ("\r\n\r\n") == std::string::npos && ! threadShouldExit())
        {
            if (client.waitUntilReady (true, 100) <= 0)
                continue;
            const int got = client.read (buffer, (int) sizeof (buffer), false);
            if (got <= 0)
                return;
            request.append (buffer, (size_t) got);
        }

        Response r;
        {
            const std::lock_guard<std::mutex> g (mutex);
            lastRequestText = request;
            r = response;
        }
        ++requestCount;

        if (r.hang)
        {
            while (! threadShouldExit() && client.isConnected())
                wait (50);
            return;
        }

        const std::string head = "HTTP/1.1 " + std::to_string (r.status) + " Test\r\n"
                                 "Content-Type: application/json\r\n"
                                 "Content-Length: " + std::to_string (r.body.size()) + "\r\n"
                                 "Connection: close\r\n\r\n";
        const std::string all = head + r.body;
        // The non-blocking read above leaves the socket non-blocking: wait whenever it is full.
        for (size_t sent = 0, stalls = 0; sent < all.size() && stalls < 100 && ! threadShouldExit();)
        {
            // send() rather than the socket's write(): a client that hung up must end this answer
            // with an error, not end the whole test process with SIGPIPE.
            const auto n = ::send (client.getRawSocketHandle(), all.data() + sent, std::min<size_t> (65536, all.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
            {
                sent += (size_t) n;
                stalls = 0;
            }
            else
            {
                ++stalls;
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    return;
                client.waitUntilReady (false, 100);
            }
        }
    }

    juce::StreamingSocket listener;
    mutable std::mutex mutex;
    Response response;
    juce::String lastRequestText;
    std::atomic<int> requestCount { 0 };
};
