import { Flame, type LucideIcon } from "lucide-react";
import { BURN_GRADIENT } from "../styles";

export interface BurnButtonProps {
  title: string;
  /** The bar's own button shape and placement. */
  className: string;
  isBurned: boolean;
  activeCount: number;
  /** Whether the button darkens under a pointer (a touch bar has none to follow). */
  hover?: boolean;
  onBurn: () => void;
}

/** The Burn button of the toolbar and of the narrow windows' action bar. */
export function BurnButton({
  title,
  className,
  isBurned,
  activeCount,
  hover,
  onBurn,
}: BurnButtonProps) {
  const fill = isBurned
    ? hover
      ? "bg-emerald-700 hover:bg-emerald-800"
      : "bg-emerald-700"
    : hover
      ? `${BURN_GRADIENT} hover:brightness-90`
      : BURN_GRADIENT;
  return (
    <button
      type="button"
      title={title}
      className={`${className} text-white shadow-sm ${fill}`}
      onClick={() => onBurn()}
    >
      <Flame className="h-4 w-4" />
      {isBurned ? "Burned ✓" : `Burn (${activeCount})`}
    </button>
  );
}

export interface ExportButtonProps {
  title: string;
  className: string;
  icon: LucideIcon;
  /** Set where the label folds into the icon on the narrowest windows. */
  labelClassName?: string;
  onExport: () => void;
}

/** The Export button of the toolbar and of the narrow windows' action bar. */
export function ExportButton({
  title,
  className,
  icon: Icon,
  labelClassName,
  onExport,
}: ExportButtonProps) {
  return (
    <button
      type="button"
      title={title}
      className={`${className} bg-blue-600 text-white shadow-sm`}
      onClick={() => onExport()}
    >
      <Icon className="h-4 w-4" />
      {labelClassName ? <span className={labelClassName}>Export</span> : "Export"}
    </button>
  );
}
