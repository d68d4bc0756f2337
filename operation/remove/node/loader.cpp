#include "operation/remove/node/loader.h"

namespace _kiv::driver::remove {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::KivdrLoader";

}  // namespace

KivdrLoader::Drivers KivdrLoader::load(std::unique_ptr<RemoveSession> session, const DriverSettings& settings,
                                       const KivdStringConverter& converter) {
    if (!session)
        throw zelt::_rt::ZeltNullPointerException(kSource);
    if (session->is_initiator())
        return {.initiator = KivdrInitiator::create(std::move(session), settings, converter)};
    return {.responder = KivdrResponder::create(std::move(session), settings, converter)};
}

}  // namespace _kiv::driver::remove
