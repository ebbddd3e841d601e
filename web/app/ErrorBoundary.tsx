import { Component } from "preact";
import type { ComponentChildren } from "preact";

/**
 * Renders its children, or the fallback once one of them has thrown, so a
 * single entry that cannot be shown never takes the rest of the page down.
 */
export class ErrorBoundary extends Component<{ fallback: ComponentChildren; children: ComponentChildren }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch() {
    this.setState({ failed: true });
  }

  render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
