#pragma once

// A local HTTP server for the network tests, on 127.0.0.1 at a free port, serving what the tests
// need to see a client cope with: files of any size (with range requests bound to the file's
// version by If-Range, and a version the test can change), missing files, empty answers, error
// pages cut mid-body, bodies shorter than their announced length, slow and stalled bodies, and
// bodies without a length. Every request's Range header is recorded.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FLocalHttpServer
{
public:
    FLocalHttpServer()
    {
        Server.Get(R"(/file/(\d+))", [this](const httplib::Request& Req, httplib::Response& Res) {
            Record(Req);
            ServeFile(Req, Res, std::stoull(Req.matches[1]));
        });
        // The first request gets a "503" page that announces its length and is cut half-way; later
        // ones get the file.
        Server.Get(R"(/flaky/(\d+))", [this](const httplib::Request& Req, httplib::Response& Res) {
            Record(Req);
            if (bFlakyServed.exchange(true))
                return ServeFile(Req, Res, std::stoull(Req.matches[1]));
            Res.status = 503;
            Res.set_header("Connection", "close");
            const std::string Page = "<html><body>Service unavailable, try again later</body></html>";
            Res.set_content_provider(Page.size() * 2, "text/html", [Page](size_t Offset, size_t, httplib::DataSink& Sink) {
                if (Offset > 0)
                    return false;
                Sink.write(Page.data(), Page.size());
                return true;
            });
        });
        Server.Get("/missing", [this](const httplib::Request& Req, httplib::Response& Res) {
            Record(Req);
            Res.status = 404;
        });
        Server.Get("/nocontent", [this](const httplib::Request& Req, httplib::Response& Res) {
            Record(Req);
            Res.status = 204;
        });
        // Announces the whole length, sends half and drops the connection.
        Server.Get(R"(/short/(\d+))", [this](const httplib::Request& Req, httplib::Response& Res) {
            Record(Req);
            const size_t Size = std::stoull(Req.matches[1]);
            Res.set_header("Connection", "close");
            Res.set_content_provider(Size, "application/octet-stream",
                                     [Size](size_t Offset, size_t, httplib::DataSink& Sink) {
                                         if (Offset >= Size / 2)
                                             return false;
                                         const std::string Half = Pattern(Size / 2);
                                         Sink.write(Half.data(), Half.size());
                                         return true;
                                     });
        });
        // Sends nothing after the headers until the test releases it.
        Server.Get("/stall", [this](const httplib::Request& Req, httplib::Response& Res) {
            Record(Req);
            Res.set_content_provider(1000, "application/octet-stream", [this](size_t, size_t, httplib::DataSink& Sink) {
                while (!bRelease)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const std::string Body = Pattern(1000);
                Sink.write(Body.data(), Body.size());
                return true;
            });
        });
        // A large body made as it is sent, with its length announced: memory stays flat.
        Server.Get(R"(/stream/(\d+))", [this](const httplib::Request& Req, httplib::Response& Res) {
            Record(Req);
            const size_t Size = std::stoull(Req.matches[1]);
            Res.set_content_provider(Size, "application/octet-stream", [Size](size_t Offset, size_t, httplib::DataSink& Sink) {
                static const std::string Block = Pattern(1 << 20);
                const size_t Length = std::min(Block.size(), Size - Offset);
                Sink.write(Block.data(), Length);
                return true;
            });
        });
        Server.Get(R"(/chunked/(\d+))", [this](const httplib::Request& Req, httplib::Response& Res) {
            Record(Req);
            const size_t Size = std::stoull(Req.matches[1]);
            Res.set_chunked_content_provider("application/octet-stream", [Size](size_t Offset, httplib::DataSink& Sink) {
                if (Offset >= Size)
                {
                    Sink.done();
                    return true;
                }
                const std::string Piece = Pattern(Size).substr(Offset, 4096);
                Sink.write(Piece.data(), Piece.size());
                return true;
            });
        });
        // One request per connection, so that stopping the server waits for no idle connection; the
        // request itself may take a second to arrive (a time-out of 0 drops a connection whose
        // request is not there yet, which a busy machine makes common).
        Server.set_keep_alive_max_count(1);
        Server.set_keep_alive_timeout(1);
        Port = Server.bind_to_any_port("127.0.0.1");
        Thread = std::thread([this] { Server.listen_after_bind(); });
        while (!Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FLocalHttpServer()
    {
        bRelease = true;
        Server.stop();
        Thread.join();
    }

    std::string URL(const std::string& Path) const { return "http://127.0.0.1:" + std::to_string(Port) + Path; }
    /** Changes the bytes (and the ETag) every /file answer serves from now on. */
    void SetFileVersion(uint8_t Version) { FileVersion = Version; }
    /** Lets /stall send its body. */
    void Release() { bRelease = true; }
    std::vector<std::string> RangeHeaders() const
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return Ranges;
    }

    /** The bytes every served file of that size holds: a repeating, position-dependent pattern,
        different for each version. */
    static std::string Pattern(size_t Size, uint8_t Version = 0)
    {
        std::string Bytes(Size, '\0');
        for (size_t i = 0; i < Size; ++i)
            Bytes[i] = char(((i * 131 + (i >> 8)) & 0xFF) ^ Version);
        return Bytes;
    }

private:
    void ServeFile(const httplib::Request& Req, httplib::Response& Res, size_t Size)
    {
        const uint8_t Version = FileVersion;
        const std::string ETag = "\"v" + std::to_string(Version) + "\"";
        // httplib applies the parsed Range itself after the handler and knows no If-Range: a range
        // for another version must be dropped here so that the whole file goes out. The request
        // object is the server's own, not a constant.
        if (Req.has_header("If-Range") && Req.get_header_value("If-Range") != ETag)
            const_cast<httplib::Request&>(Req).ranges.clear();
        Res.set_header("ETag", ETag);
        Res.set_content(Pattern(Size, Version), "application/octet-stream");
    }

    void Record(const httplib::Request& Req)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Ranges.push_back(Req.get_header_value("Range"));
    }

    httplib::Server Server;
    int Port = 0;
    std::thread Thread;
    std::atomic<bool> bRelease{false};
    std::atomic<bool> bFlakyServed{false};
    std::atomic<uint8_t> FileVersion{0};
    mutable std::mutex Mutex;
    std::vector<std::string> Ranges;
};

/** Ticks the HTTP module until Done() or the time limit; false on time-out. */
template <typename F>
bool PumpHttpUntil(F&& Done, double Seconds = 10.0)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done())
    {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        FHttpModule::Get().WaitForActivity(10);
        FHttpModule::Get().Tick();
    }
    return true;
}
