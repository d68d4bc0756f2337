#pragma once

// The providers that this library declares and does not have.

#include "kiv/evt/other_operations.h"
#include "kiv/evt/transfer.h"
#include "kiv/output/other_output_listeners.h"
#include "kiv/spi/facade.h"

namespace kiv::_spi {

class KivRenameSpi : public InteractiveSpi<evt::rename::KivRenameEventListener, output::KivRenameOutputListener,
                                           interaction::KivRenameInteractionHandler> {};

class KivLinkSpi : public InteractiveSpi<evt::link::KivLinkEventListener, output::KivLinkOutputListener,
                                         interaction::KivLinkInteractionHandler> {};

class KivMakeDirectorySpi
    : public ReportingSpi<evt::mkd::KivMakeDirectoryEventListener, output::KivMakeDirectoryOutputListener> {};

class KivChangeAttributeSpi
    : public ReportingSpi<evt::chattr::KivChangeAttributeEventListener, output::KivChangeAttributeOutputListener> {};

class KivListRawSpi : public ReportingSpi<evt::listraw::KivListRawEventListener, output::KivListRawOutputListener> {};

class KivPrintWorkingDirectorySpi : public ReportingSpi<evt::pwd::KivPrintWorkingDirectoryEventListener,
                                                        output::KivPrintWorkingDirectoryOutputListener> {};

class KivChangeWorkingDirectorySpi : public ReportingSpi<evt::cwd::KivChangeWorkingDirectoryEventListener,
                                                         output::KivChangeWorkingDirectoryOutputListener> {};

class KivRemoteOperationSpi
    : public ReportingSpi<evt::rop::KivRemoteOperationEventListener, output::KivRemoteOperationOutputListener> {};

class KivTransferSpi : public KivOperationSpi {
public:
    virtual void set_initiator_event_listener(evt::transfer::KivTransferInitiatorEventListener* listener) = 0;
    virtual void set_initiator_output_listener(output::KivTransferInitiatorOutputListener* listener) = 0;
    virtual void set_output_parser(output::parser::KivTransferOutputParser* parser) = 0;
    virtual void set_responder_event_listener(evt::transfer::KivTransferResponderEventListener* listener) = 0;
    virtual void set_initiator_interaction_handler(interaction::KivTransferInitiatorInteractionHandler* handler) = 0;
    virtual void set_responder_output_listener(output::KivTransferResponderOutputListener* listener) = 0;
    virtual void set_transfer_event_listener(evt::transfer::KivTransferEventListener* listener) = 0;
    virtual void set_responder_interaction_handler(interaction::KivTransferResponderInteractionHandler* handler) = 0;
};

// The roles of a transfer, for a command and for a terminal alike.

/// What the two roles that start a transfer share.
template <zelt::_rt::TypeText Name, class Base>
class StartingFacade : public TypedFacade<Name, Base, KivTransferSpi> {
public:
    using TypedFacade<Name, Base, KivTransferSpi>::TypedFacade;

    void set_initiator_event_listener(evt::transfer::KivTransferInitiatorEventListener* listener) {
        this->typed_provider().set_initiator_event_listener(listener);
    }
    void set_initiator_output_listener(output::KivTransferInitiatorOutputListener* listener) {
        this->typed_provider().set_initiator_output_listener(listener);
    }
    void set_output_parser(output::parser::KivTransferOutputParser* parser) {
        this->typed_provider().set_output_parser(parser);
    }
    void set_transfer_event_listener(evt::transfer::KivTransferEventListener* listener) {
        this->typed_provider().set_transfer_event_listener(listener);
    }
};

template <zelt::_rt::TypeText Name, class Base>
class InitiatorFacade : public StartingFacade<Name, Base> {
public:
    using StartingFacade<Name, Base>::StartingFacade;

    void set_initiator_interaction_handler(interaction::KivTransferInitiatorInteractionHandler* handler) {
        this->typed_provider().set_initiator_interaction_handler(handler);
    }
};

/// Both sides in one process.
template <zelt::_rt::TypeText Name, class Base>
class LocalLoopbackFacade : public StartingFacade<Name, Base> {
public:
    using StartingFacade<Name, Base>::StartingFacade;

    void set_responder_event_listener(evt::transfer::KivTransferResponderEventListener* listener) {
        this->typed_provider().set_responder_event_listener(listener);
    }
    void set_responder_interaction_handler(interaction::KivTransferResponderInteractionHandler* handler) {
        this->typed_provider().set_responder_interaction_handler(handler);
    }
};

template <zelt::_rt::TypeText Name, class Base>
class ResponderFacade : public TypedFacade<Name, Base, KivTransferSpi> {
public:
    using TypedFacade<Name, Base, KivTransferSpi>::TypedFacade;

    void set_responder_event_listener(evt::transfer::KivTransferResponderEventListener* listener) {
        this->typed_provider().set_responder_event_listener(listener);
    }
    void set_responder_output_listener(output::KivTransferResponderOutputListener* listener) {
        this->typed_provider().set_responder_output_listener(listener);
    }
    void set_responder_interaction_handler(interaction::KivTransferResponderInteractionHandler* handler) {
        this->typed_provider().set_responder_interaction_handler(handler);
    }
};

}  // namespace kiv::_spi
