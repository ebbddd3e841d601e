export interface OfferedTransform {
  id: string;
  label: string;
}

export function TransformBar({ transforms, onApply }: {
  transforms: readonly OfferedTransform[];
  onApply(transform: OfferedTransform): void;
}) {
  return (
    <div class="transform-bar" role="toolbar" aria-label="Transform">
      <span class="transform-label">Transform:</span>
      {transforms.map((transform) => (
        <button key={transform.id} type="button" class="transform-pill" onClick={() => onApply(transform)}>
          {transform.label}
        </button>
      ))}
    </div>
  );
}
