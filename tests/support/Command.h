#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace varnok::test {

// A file's whole text; empty when there is none.
inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Makes `path` hold exactly `bytes`.
inline void saveText(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// How often `part` stands in `text`.
inline std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What a shell command prints on standard output.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    pclose(pipe);
    return out;
}

// ffprobe's view of the first video stream: "key=value" lines for the keys
// asked for, frames counted by decoding.
inline std::string probeVideo(const std::string& path, const std::string& keys)
{
    return commandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" + keys +
                         " -of default=noprint_wrappers=1 '" + path + "'");
}

// What ffmpeg reports while decoding the whole file: empty when it plays.
inline std::string decodeErrors(const std::string& path)
{
    return commandOutput("ffmpeg -v error -i '" + path + "' -f null - 2>&1");
}

// What one of our programs said and how it ended.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs `program arguments` in a shell; its standard error goes through a file
// in `folder`.
inline ToolRun runProgram(const std::string& program, const std::string& arguments, const std::filesystem::path& folder)
{
    const std::filesystem::path errors = folder / "stderr.txt";
    const std::string command = program + " " + arguments + " 2>" + errors.string();
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, got);
    run.status = WEXITSTATUS(pclose(pipe));
    run.err = fileText(errors);
    std::filesystem::remove(errors);
    return run;
}

}  // namespace varnok::test
