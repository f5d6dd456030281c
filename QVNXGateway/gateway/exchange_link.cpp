#include "QVNXGateway/gateway/exchange_link.h"

namespace {

ExchangeLink& Link() {
  static ExchangeLink link;
  return link;
}

}  // namespace

void SetExchangeLink(const ExchangeLink& link) { Link() = link; }

const ExchangeLink& GetExchangeLink() { return Link(); }

bool HasExchangeLink() { return static_cast<bool>(Link().logon); }
