#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Every reading the load published, read back from the file it wrote (lab.csv's form:
// bench,time,input,reading,volts), to hold what others received against.
class ExpectedReadings
{
  public:
    bool Load(const std::string &path);
    std::size_t Size() const { return lines_.size(); }
    // The line's place among the published ones, or nothing when it was never published.
    std::optional<std::size_t> Find(std::string_view line) const;
    std::int64_t Moment(std::size_t index) const { return moments_[index]; }
    // The key of a bench's input's reading: "bench07\tA2\t513".
    static std::string Key(std::string_view bench, std::string_view input, int reading);
    // The moment (UTC ms) of the latest reading published under that key at or before atMs.
    std::optional<std::int64_t> PublishedAt(const std::string &key, std::int64_t atMs) const;
    // Moments of every reading published in [fromMs, toMs), with their bench and input.
    struct Published {
        std::string bench, input;
        std::int64_t ms;
    };
    std::vector<Published> Between(std::int64_t fromMs, std::int64_t toMs) const;

  private:
    std::unordered_map<std::string, std::size_t> lines_;
    std::vector<std::int64_t> moments_;
    std::vector<Published> published_;
    std::unordered_map<std::string, std::vector<std::int64_t>> byKey_; // moments, in order
};
