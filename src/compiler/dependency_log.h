// The files a run made and the files it read or tried to read: what a
// depfile tells a build tool.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

class DependencyLog {
 public:
  // A run keeps the log only when a depfile is asked for: it is work on
  // every record that nothing else reads.
  void setRecording(bool recording) { recording_ = recording; }
  bool recording() const { return recording_; }

  // The script, recorded whatever setRecording says.
  void setScript(const std::string& path) { script_ = path; }
  const std::string& script() const { return script_; }

  // A source file, as it was opened (or tried).
  void addInput(const std::string& path) { add(path, inputs_, seenInputs_); }
  // A chunk file the run created.
  void addOutput(const std::string& path) { add(path, outputs_, seenOutputs_); }

  // Each path once, in the order it was first met.
  const std::vector<std::string>& inputs() const { return inputs_; }
  const std::vector<std::string>& outputs() const { return outputs_; }

 private:
  void add(const std::string& path, std::vector<std::string>& list,
           std::unordered_set<std::string>& seen) const {
    if (recording_ && seen.insert(path).second) list.push_back(path);
  }

  bool recording_ = true;

  std::string script_;

  std::vector<std::string> inputs_;
  std::vector<std::string> outputs_;
  std::unordered_set<std::string> seenInputs_;
  std::unordered_set<std::string> seenOutputs_;
};
