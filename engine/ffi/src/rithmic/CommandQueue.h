// A plant driver's command queue: unbounded, many producers, one consumer,
// first in first out. Producers never take a lock, so a caller is never held
// up by a slow driver. Once the driver has exited the queue is closed and
// hands every later command back.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace veltrane::ffi::rithmic {

template <class Command>
class CommandQueue {
public:
    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    ~CommandQueue() {
        Node* head = head_.load(std::memory_order_acquire);
        freeNodes(head == closedMark() ? nullptr : head);
        freeNodes(ready_);
    }

    // Appends at the tail and wakes the driver. A closed queue hands the
    // command back untouched.
    std::optional<Command> offer(Command command) {
        Node* head = head_.load(std::memory_order_relaxed);
        if (head == closedMark()) return command;
        auto* node = new Node{std::move(command), nullptr};
        do {
            if (head == closedMark()) {
                std::optional<Command> refused(std::move(node->command));
                delete node;
                return refused;
            }
            node->next = head;
        } while (!head_.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
        head_.notify_one();
        return std::nullopt;
    }

    // Consumer side: the oldest command, or nothing when none is waiting.
    std::optional<Command> take() {
        if (!ready_) refill();
        if (!ready_) return std::nullopt;
        Node* node = ready_;
        ready_ = node->next;
        std::optional<Command> command(std::move(node->command));
        delete node;
        return command;
    }

    // Consumer side: blocks until a command arrives; nothing once closed.
    std::optional<Command> waitTake() {
        while (true) {
            if (auto command = take()) return command;
            if (head_.load(std::memory_order_acquire) == closedMark()) return std::nullopt;
            head_.wait(nullptr, std::memory_order_acquire);
        }
    }

    // Called by the driver as it exits; whatever was still queued goes with it.
    void close() {
        Node* head = head_.exchange(closedMark(), std::memory_order_acq_rel);
        freeNodes(head == closedMark() ? nullptr : head);
        freeNodes(ready_);
        ready_ = nullptr;
        head_.notify_all();
    }

    bool isClosed() const { return head_.load(std::memory_order_acquire) == closedMark(); }

private:
    struct Node {
        Command command;
        Node* next;
    };

    // Never a real allocation: marks the head of a closed queue.
    static Node* closedMark() { return reinterpret_cast<Node*>(std::uintptr_t{1}); }

    static void freeNodes(Node* node) {
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

    // Producers push newest first; the batch is reversed into arrival order.
    void refill() {
        Node* head = head_.load(std::memory_order_acquire);
        if (!head || head == closedMark()) return;
        head = head_.exchange(nullptr, std::memory_order_acquire);
        Node* ordered = nullptr;
        while (head) {
            Node* next = head->next;
            head->next = ordered;
            ordered = head;
            head = next;
        }
        ready_ = ordered;
    }

    std::atomic<Node*> head_{nullptr};
    Node* ready_ = nullptr;  // consumer's own, oldest first
};

}  // namespace veltrane::ffi::rithmic
