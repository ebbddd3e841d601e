export function Toast({ text }: { text: string | null }) {
  return (
    <div class="toast-region" role="status" aria-live="polite">
      {text ? <div class="toast">{text}</div> : null}
    </div>
  );
}
