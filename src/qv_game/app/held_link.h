// A link that holds the relay's messages back until its owner lets them through, so that a
// picture's frames see the relay's answers at set frames rather than whenever they came.
#pragma once

#include <memory>
#include <vector>

#include "qv_net/link.h"

namespace qv::app {

class HeldLink final : public Link {
 public:
  explicit HeldLink(std::unique_ptr<Link> link) : link_(std::move(link)) {}

  void send(ClientMsg msg) override { link_->send(std::move(msg)); }
  // What was let through since the last poll; nothing that is still held.
  std::vector<RelayMsg> poll() override;
  LinkStatus status() const override { return link_->status(); }

  // Takes what the relay has sent since the last look into the held messages.
  void read();
  const std::vector<RelayMsg>& held() const { return held_; }
  // The held messages go to the next poll, in the order they came.
  void let_through();

 private:
  std::unique_ptr<Link> link_;
  std::vector<RelayMsg> held_;
  std::vector<RelayMsg> through_;
};

}  // namespace qv::app
