// Restoring division, one quotient bit per clock: the per-frame set-up
// divides only a few times, so a small sequential divider is enough.
`timescale 1ns / 1ps
module bresenham_divider (
  input  wire        clk,
  input  wire        start,      // loads the operands; busy on the next clock
  input  wire [15:0] dividend,
  input  wire [16:0] divisor,    // at least 1
  output reg         busy,
  output reg  [15:0] quotient,
  output wire [15:0] remainder   // below the divisor; the set-up only needs it below 2^16
);
  reg [16:0] partial;
  reg [4:0] bits_left;
  wire [17:0] shifted = {partial, quotient[15]};
  wire [17:0] trial = shifted - {1'b0, divisor};

  /* verilator lint_off UNUSEDSIGNAL */
  wire partial_top = partial[16];  // set only while dividing by twice a width
  /* verilator lint_on UNUSEDSIGNAL */
  assign remainder = partial[15:0];

  always @(posedge clk) begin
    if (start) begin
      busy <= 1'b1;
      bits_left <= 5'd16;
      quotient <= dividend;
      partial <= 17'd0;
    end else if (busy) begin
      // The dividend shifts out of the top of `quotient` as the quotient
      // bits shift in at the bottom.
      if (!trial[17]) begin
        partial <= trial[16:0];
        quotient <= {quotient[14:0], 1'b1};
      end else begin
        partial <= shifted[16:0];
        quotient <= {quotient[14:0], 1'b0};
      end
      bits_left <= bits_left - 5'd1;
      if (bits_left == 5'd1) busy <= 1'b0;
    end
  end
endmodule
